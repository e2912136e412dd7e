// Drawing on SDL surfaces: rounded rectangles, the alpha veil, image blits
// and smooth downscaling. Everything stays inside the rectangle it is given.
#pragma once

#include "sdl_handles.h"

namespace hwirodam {

// Filled rounded rectangle; corners are anti-aliased inside the rectangle.
void fill_rounded_rect(SDL_Surface* target, const Rect& rect, Color color, int radius);

// Outline whose outer edge lies on the rectangle's edge and which grows
// inward by `width` pixels. Meets a fill of the same radius exactly.
void outline_rounded_rect(SDL_Surface* target, const Rect& rect, Color color, int radius,
                          int width);

// Blends `color` (with its alpha) over the whole target.
void blend_veil(SDL_Surface* target, Color color);

// Draws `image` with its top-left corner at (x, y), blending by its alpha.
void blit_at(SDL_Surface* target, SDL_Surface* image, int x, int y);
// Draws `image` with its centre at (cx, cy): top-left (cx - w/2, cy - h/2).
void blit_centered(SDL_Surface* target, SDL_Surface* image, int cx, int cy);

// A smoothly resampled copy of `source` at w x h (32-bit with alpha).
// Returns null when the copy cannot be made.
SurfacePtr smooth_scale(SDL_Surface* source, int w, int h);

}  // namespace hwirodam
