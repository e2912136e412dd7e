// Program entry: measure the desktop, print the banner, run the game, and
// end with status 0 on every way out.
#include "browser/web_loop.h"
#include "browser/web_session.h"
#include "game.h"
#include "language.h"
#include "platform_utils.h"
#include "system/platform_exit.h"
#include "web_dom_overlay.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        // Sessions that a killed or crashed copy left become their rows
        // before anything else, and this one is kept as it runs.
        game->recover_sessions();
        // The display may go away under the game (the X server ends, the
        // user logs out): the session is still finished.
        install_display_loss_handler(
            [&game] {
                if (game) {
                    game->end_session();
                }
            },
            game->sdl_window());
        game->run();
    } catch (...) {
        // No message: the clean-up below ends the program quietly.
    }
    try {
        if (game) {
            game->end_session();
        }
    } catch (...) {
    }
    SDL_Quit();
    install_display_loss_handler(nullptr);
    return 0;
}

#ifdef __EMSCRIPTEN__
// One pass of the browser loop per animation frame, but never more than FPS
// passes a second: on a 120 Hz display the frames come twice as often. On a
// still screen the loop stops asking for frames until something wakes it.
struct WebLoop {
    std::unique_ptr<Game> game;
    std::unique_ptr<WebDomOverlay> overlay;
    double next_due_ms = 0.0;
    LoopSleep sleep;
};

constexpr double FRAME_MS = 1000.0 / FPS;

// An input, a resize, the page shown again or the page's own call: the
// frames slept go to the game's clocks, and the next animation frame steps.
void wake(WebLoop& loop) {
    if (!loop.sleep.asleep() || !loop.game) {
        return;
    }
    const double now = emscripten_get_now();
    loop.game->add_slept_frames(loop.sleep.wake(now, FRAME_MS));
    loop.next_due_ms = now;
    emscripten_resume_main_loop();
}

// SDL calls this as each event enters its queue, from the page's own handlers.
int watch_events(void* arg, SDL_Event* event) {
    WebLoop& loop = *static_cast<WebLoop*>(arg);
    if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_HIDDEN ||
                                           event->window.event == SDL_WINDOWEVENT_SHOWN)) {
        loop.sleep.set_visible(event->window.event == SDL_WINDOWEVENT_SHOWN, emscripten_get_now());
        if (event->window.event == SDL_WINDOWEVENT_HIDDEN) {
            return 1;
        }
    }
    wake(loop);
    return 1;
}

void end_web_loop(WebLoop& loop) {
    emscripten_cancel_main_loop();
    try {
        if (loop.game) {
            loop.game->end_session();
        }
    } catch (...) {
    }
    SDL_Quit();
}

// After an error: the session is finished and SDL is down; the page then
// shows its failure screen (it listens for the abort).
[[noreturn]] void fail_web_loop(WebLoop& loop) {
    end_web_loop(loop);
    std::abort();
}

void web_pass(void* arg) {
    WebLoop& loop = *static_cast<WebLoop*>(arg);
    const double period = 1000.0 / FPS;
    const double now = emscripten_get_now();
    if (now + 1.0 < loop.next_due_ms) {
        return;
    }
    loop.next_due_ms = now - loop.next_due_ms > period ? now + period : loop.next_due_ms + period;
    try {
        // The overlay joined the step when it was applied.
        const bool keep = loop.game->step();
        if (!keep) {
            end_web_loop(loop);
        } else if (loop.game->idle()) {
            loop.sleep.sleep(now);
            emscripten_pause_main_loop();
        }
    } catch (...) {
        fail_web_loop(loop);
    }
}
#endif

}  // namespace

void run_web() {
#ifdef __EMSCRIPTEN__
    print_banner();
    static WebLoop loop;
    try {
        set_canvas_metrics_source([] { return browser_host_page().canvas_metrics(); });
        loop.game = std::make_unique<Game>();
        // The page's handle reaches the game before the game's first frame.
        register_web_session(*loop.game);
        loop.overlay = apply_web_dom_overlay(*loop.game, "velnor_33");
        loop.game->on_session_row([](const FinishedRow& row) {
            browser_host_page().session_row_written(
                row.session_id, row.text, row.file == loop.game->session_log().log_path());
        });
        loop.game->on_answer_row([](const WrittenAnswer& row) {
            browser_host_page().answer_row_written(row.session_id, row.number, row.text,
                                                   row.file == loop.game->answers_log().log_path());
        });
    } catch (...) {
        fail_web_loop(loop);
    }
    SDL_AddEventWatch(watch_events, &loop);
    set_web_wake([] { wake(loop); });
    // The browser calls each pass; this returns at once and the page keeps running.
    emscripten_set_main_loop_arg(web_pass, &loop, 0, 0);
#endif
}

}  // namespace hwirodam

namespace {

// The game will not start where nobody would see it, and says why.
bool no_display(const std::string& problem) {
    if (problem.empty()) {
        return false;
    }
    std::fprintf(stderr,
                 "휘로담: 화면(디스플레이)을 찾지 못해 시작하지 않습니다. "
                 "(no display found: %s)\n",
                 problem.c_str());
    return true;
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[]) {
    if (!hwirodam::IS_WEB_PLATFORM) {
        // Without a display SDL would fall back to drawing off screen, and
        // the game would run where nobody sees it.
        if (no_display(hwirodam::display_problem())) {
            return 0;
        }
        hwirodam::install_exit_signals();
    }
    try {
        const auto [width, height] = hwirodam::get_optimal_screen_size();
        hwirodam::init_display_constants(width, height);
    } catch (...) {
    }
    if (!hwirodam::IS_WEB_PLATFORM && no_display(hwirodam::display_problem_after_start())) {
        SDL_Quit();
        return 0;
    }
    if (hwirodam::IS_WEB_PLATFORM) {
        hwirodam::run_web();
        return 0;
    }
    try {
        hwirodam::print_banner();
    } catch (...) {
    }
    return hwirodam::run_native();
}
