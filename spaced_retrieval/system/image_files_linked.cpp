// Windows and the browser: SDL_image is linked (a DLL beside the program,
// the browser's one module).
#include "system/image_files.h"

#include <SDL_image.h>

namespace hwirodam {

SDL_Surface* load_image(const char* path) { return IMG_Load(path); }

SDL_Surface* load_image_typed(SDL_RWops* src, int freesrc, const char* type) {
    return IMG_LoadTyped_RW(src, freesrc, type);
}

int save_png(SDL_Surface* surface, const char* file) { return IMG_SavePNG(surface, file); }

int save_png_rw(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
    return IMG_SavePNG_RW(surface, dst, freedst);
}

}  // namespace hwirodam
