// Program entry: measure the desktop, print the banner, run the game, and
// end with status 0 on every way out.
#include "game.h"
#include "language.h"
#include "platform_utils.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

namespace hwirodam {

void print_banner() {
    const std::string rule(60, '=');
    std::printf("%s\n%s\n%s\n%s\n현재 플랫폼: %s\n", rule.c_str(), GAME_TITLE.c_str(),
                GAME_SUBTITLE.c_str(), rule.c_str(), get_platform().c_str());
    std::fflush(stdout);
}

namespace {

int run_native() {
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>();
        game->run();
    } catch (...) {
        // No message: the clean-up below ends the program quietly.
    }
    try {
        if (game) {
            game->_finish_session("stopped");
        }
    } catch (...) {
    }
    SDL_Quit();
    return 0;
}

}  // namespace

}  // namespace hwirodam

int main(int /*argc*/, char* /*argv*/[]) {
    try {
        const auto [width, height] = hwirodam::get_optimal_screen_size();
        hwirodam::init_display_constants(width, height);
        hwirodam::print_banner();
    } catch (...) {
    }
    return hwirodam::run_native();
}
