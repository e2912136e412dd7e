// Renders every screen on the window the game picks for each desktop, and
// writes PNG files for a person to look at. A desktop given as WxH+max is
// also shown with the window maximised, the frame scaled into it.
//
//   hwirodam_screenshots OUT_DIR [WxH[+max] ...]
#include "../tests/scenes.h"

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Desktop {
    int w = 0;
    int h = 0;
    bool maximised = false;
};

bool parse_desktop(const std::string& text, Desktop& out) {
    // WxH, or WxH+max for the window maximised on that desktop.
    std::string size = text;
    const std::string max_suffix = "+max";
    if (size.size() > max_suffix.size() &&
        size.compare(size.size() - max_suffix.size(), max_suffix.size(), max_suffix) == 0) {
        out.maximised = true;
        size.resize(size.size() - max_suffix.size());
    }
    return std::sscanf(size.c_str(), "%dx%d", &out.w, &out.h) == 2 && out.w > 0 && out.h > 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace hwirodam;
    const std::filesystem::path out = argc > 1 ? argv[1] : "build/screenshots";
    std::vector<Desktop> desktops;
    for (int i = 2; i < argc; ++i) {
        Desktop d;
        if (!parse_desktop(argv[i], d)) {
            std::fprintf(stderr, "not a desktop size (WxH or WxH+max): %s\n", argv[i]);
            return 2;
        }
        desktops.push_back(d);
    }
    if (desktops.empty()) {
        desktops = {{1920, 1080, true}, {1440, 900, false}, {1366, 768, false},
                    {1280, 800, false}, {1024, 768, false}, {800, 600, false}};
    }
    std::filesystem::create_directories(out);
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    int failures = 0;
    const auto save = [&](SDL_Surface* surface, const std::filesystem::path& file) {
        if (IMG_SavePNG(surface, file.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), IMG_GetError());
            ++failures;
        } else {
            std::printf("%s\n", file.c_str());
        }
    };
    for (const Desktop& d : desktops) {
        // The desktop as the game measures it, all of it usable.
        const auto [w, h] = get_optimal_screen_size(
            [d] {
                return std::optional(std::pair{d.w, d.h});
            },
            [d] {
                return std::optional(Rect{0, 0, d.w, d.h});
            });
        const std::string prefix = "desktop" + std::to_string(d.w) + "x" + std::to_string(d.h) +
                                   "_window" + std::to_string(w) + "x" + std::to_string(h) + "_";
        for (const auto& [screen, name] : scenes::SCREENS) {
            scenes::SceneDriver driver(w, h);
            driver.reach(screen);
            driver.game->draw();
            save(hwirodam::EngineSeam::frame(*driver.game), out / (prefix + name + ".png"));
            if (d.maximised) {
                // What a maximised window shows: the whole frame, larger.
                SDL_SetWindowSize(driver.game->sdl_window(), d.w - WINDOW_FRAME_WIDTH,
                                  d.h - WINDOW_FRAME_HEIGHT);
                driver.game->_present();
                SDL_Surface* window = SDL_GetWindowSurface(driver.game->sdl_window());
                if (window == nullptr) {
                    std::fprintf(stderr, "no window surface: %s\n", SDL_GetError());
                    ++failures;
                } else {
                    save(window, out / (prefix + "maximised_" + name + ".png"));
                }
            }
        }
    }
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
