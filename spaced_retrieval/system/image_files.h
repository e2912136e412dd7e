// Pictures read and written through SDL_image. Where the system shares its
// libraries (Linux), SDL_image is opened on the first picture, so a start
// that shows none does not load it and the many decoders it brings; each
// system has its own source file, chosen by CMake.
#pragma once

#include <SDL.h>

namespace hwirodam {

// IMG_Load: the picture at `path`, or null with SDL_GetError() saying why.
SDL_Surface* load_image(const char* path);
// IMG_LoadTyped_RW: `type` is "PNG", "JPG", "WEBP"...; `src` is closed when
// `freesrc` is set, also when SDL_image is missing.
SDL_Surface* load_image_typed(SDL_RWops* src, int freesrc, const char* type);
// IMG_SavePNG: 0 when written.
int save_png(SDL_Surface* surface, const char* file);
// IMG_SavePNG_RW: 0 when written; `dst` is closed when `freedst` is set,
// also when SDL_image is missing.
int save_png_rw(SDL_Surface* surface, SDL_RWops* dst, int freedst);

}  // namespace hwirodam
