// Reads one picture through the game's picture loader, as the play screen
// does: a BMP it writes first (SDL alone can), then load_image twice.
// Prints "read WxH" or "none: <why>" for each.
#include "system/image_files.h"

#include <SDL.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        return 2;
    }
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    if (made == nullptr || SDL_SaveBMP(made, argv[1]) != 0) {
        return 2;
    }
    SDL_FreeSurface(made);
    for (int i = 0; i < 2; ++i) {
        if (SDL_Surface* read = hwirodam::load_image(argv[1])) {
            std::printf("read %dx%d\n", read->w, read->h);
            SDL_FreeSurface(read);
        } else {
            std::printf("none: %s\n", SDL_GetError());
        }
    }
    return 0;
}
