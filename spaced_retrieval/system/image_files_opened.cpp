// Linux and the other POSIX desktops: SDL_image and its decoders (libtiff,
// libwebp, libjpeg and what they bring) are opened on the first picture,
// not at every start. The package depends on it; a copy without it shows
// no pictures and says so once.
#include "system/image_files.h"

#include <dlfcn.h>

#include <cstdio>

namespace hwirodam {

namespace {

constexpr const char* LIBRARY = "libSDL2_image-2.0.so.0";

struct SdlImage {
    bool tried = false;
    SDL_Surface* (*load)(const char*) = nullptr;
    SDL_Surface* (*load_typed_rw)(SDL_RWops*, int, const char*) = nullptr;
    int (*save_png)(SDL_Surface*, const char*) = nullptr;
    int (*save_png_rw)(SDL_Surface*, SDL_RWops*, int) = nullptr;
    char error[256] = {};

    template <typename F>
    static bool find(void* library, F& target, const char* name) {
        target = reinterpret_cast<F>(dlsym(library, name));
        return target != nullptr;
    }

    // Opened once; the library stays for the process, as a linked one would.
    bool ready() {
        if (!tried) {
            tried = true;
            void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
            const bool found = library != nullptr && find(library, load, "IMG_Load") &&
                               find(library, load_typed_rw, "IMG_LoadTyped_RW") &&
                               find(library, save_png, "IMG_SavePNG") &&
                               find(library, save_png_rw, "IMG_SavePNG_RW");
            if (!found) {
                const char* why = dlerror();
                std::snprintf(error, sizeof error, "%s cannot be opened: %s", LIBRARY,
                              why != nullptr ? why : "a function is missing");
                load = nullptr;
                load_typed_rw = nullptr;
                save_png = nullptr;
                save_png_rw = nullptr;
                std::fprintf(stderr, "휘로담: 그림을 읽을 수 없습니다. (%s)\n", error);
                std::fflush(stderr);
            }
        }
        if (load == nullptr) {
            SDL_SetError("%s", error);
            return false;
        }
        return true;
    }
};

SdlImage& sdl_image() {
    static SdlImage image;
    return image;
}

}  // namespace

SDL_Surface* load_image(const char* path) {
    return sdl_image().ready() ? sdl_image().load(path) : nullptr;
}

SDL_Surface* load_image_typed(SDL_RWops* src, int freesrc, const char* type) {
    if (!sdl_image().ready()) {
        if (src != nullptr && freesrc != 0) {
            SDL_RWclose(src);
        }
        return nullptr;
    }
    return sdl_image().load_typed_rw(src, freesrc, type);
}

int save_png(SDL_Surface* surface, const char* file) {
    return sdl_image().ready() ? sdl_image().save_png(surface, file) : -1;
}

int save_png_rw(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
    if (!sdl_image().ready()) {
        if (dst != nullptr && freedst != 0) {
            SDL_RWclose(dst);
        }
        return -1;
    }
    return sdl_image().save_png_rw(surface, dst, freedst);
}

}  // namespace hwirodam
