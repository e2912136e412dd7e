// Stateless drawing helpers shared by the family of training games:
// panels, buttons, word wrapping and centred blocks of wrapped text.
#pragma once

#include "font.h"
#include "sdl_handles.h"

#include <string>
#include <vector>

namespace hwirodam {

void draw_panel(SDL_Surface* screen, const Rect& rect, Color fill_color, Color border_color,
                int radius = 20, int border_width = 2);

// Panel (radius 18, outline 3) with `label` as one line centred on it.
// The label is neither wrapped nor clipped.
void draw_button(SDL_Surface* screen, const Rect& rect, const std::string& label, const Font& font,
                 Color fill_color, Color border_color, Color text_color);

// Greedy wrapping by measured width at Unicode white space. Never empty: a
// blank text gives one empty line. A word wider than max_width stands alone.
std::vector<std::string> wrap_text(const std::string& text, const Font& font, int max_width);

// Wrapped lines, the block centred vertically in rect but never above its top.
// align "left" places lines at the left edge; anything else centres them.
void draw_wrapped_text(SDL_Surface* screen, const std::string& text, const Font& font, Color color,
                       const Rect& rect, int line_gap = 8, const std::string& align = "center");

// Tops of `line_count` lines of `line_size` + `line_gap` pitch, the block
// centred vertically in rect but never starting above its top.
std::vector<int> wrapped_line_tops(const Rect& rect, int line_count, int line_size, int line_gap);

// True for the characters Unicode lists as White_Space.
bool is_unicode_space(char32_t cp);

}  // namespace hwirodam
