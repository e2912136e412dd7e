// Moving a focus between rectangles with the arrow keys, by geometry alone,
// and drawing the focus ring.
#pragma once

#include "sdl_handles.h"

#include <optional>
#include <vector>

namespace hwirodam {

// The index the arrow `key` (SDLK_LEFT/RIGHT/UP/DOWN) moves the focus to.
// An absent or out-of-range current index counts as 0; an empty list gives 0.
int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index,
                    SDL_Keycode key);

// The ring's rectangle (rect grown by `padding` on every side) and its corner
// radius: `radius` limited to half the ring's shorter side, but at least 8.
struct FocusRing {
    Rect rect;
    int radius = 0;
};
FocusRing focus_ring(const Rect& rect, int padding = 6, int radius = 18);

// Outline of `rect` grown by `padding` on every side, `width` wide, drawn inward.
void draw_rect_focus(SDL_Surface* screen, const Rect& rect, Color color, int padding = 6,
                     int width = 4, int radius = 18);

}  // namespace hwirodam
