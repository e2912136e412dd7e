// Renders every screen at the largest and the smallest window size and
// writes PNG files, for a person to look at.
#include "../tests/scenes.h"

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    using namespace hwirodam;
    const std::filesystem::path out = argc > 1 ? argv[1] : "build/screenshots";
    std::filesystem::create_directories(out);
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::pair<int, int> sizes[] = {{1440, 900}, {1100, 740}};
    int failures = 0;
    for (const auto& [w, h] : sizes) {
        for (const auto& [screen, name] : scenes::SCREENS) {
            scenes::SceneDriver driver(w, h);
            driver.reach(screen);
            driver.game->draw();
            const std::filesystem::path file =
                out / (std::to_string(w) + "x" + std::to_string(h) + "_" + name + ".png");
            if (IMG_SavePNG(driver.game->screen, file.c_str()) != 0) {
                std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), IMG_GetError());
                ++failures;
            } else {
                std::printf("%s\n", file.c_str());
            }
        }
    }
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
