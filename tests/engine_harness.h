// Drives the real Game under SDL's dummy video driver: pushes real SDL
// events and steps whole frames, with the session log in a temporary folder.
#pragma once

#include "engine_seam.h"
#include "game.h"
#include "sdl_events.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace hwirodam::test {

// Files already in the player's folder when the game starts; the game then
// reads its settings from there.
struct PlayerFolder {
    std::optional<std::string> settings_text;
    std::optional<std::string> resume_text;
    // The game as the browser runs it: the page has the settings and the menu.
    bool page_draws_menu = false;
};

// One pixel of a surface as stored, to compare with mapped colours.
inline Uint32 pixel_at(SDL_Surface* s, int x, int y) {
    Uint32 p = 0;
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * s->pitch +
                                  static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel;
    std::memcpy(&p, static_cast<Uint8*>(s->pixels) + offset, s->format->BytesPerPixel);
    return p;
}

class EngineHarness {
  public:
    // `family_text`: the family's facts file as another copy of the game left it.
    explicit EngineHarness(const PlayerFolder& folder,
                           const std::optional<std::string>& family_text = std::nullopt) {
        init_display_constants(1440, 900);
        std::filesystem::create_directories(player_dir());
        if (folder.settings_text) {
            write_file(player_dir() / PLAYER_SETTINGS_FILE, *folder.settings_text);
        }
        if (folder.resume_text) {
            write_file(player_dir() / RESUME_POINT_FILE, *folder.resume_text);
        }
        if (family_text) {
            std::filesystem::create_directories(family_file().parent_path());
            write_file(family_file(), *family_text);
        }
        EngineOptions o = options(std::nullopt, false);
        o.settings_screen = !folder.page_draws_menu;
        game = std::make_unique<Game>(o);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    explicit EngineHarness(int width = 1440, int height = 900, bool record_blocks = false,
                           std::optional<PlayerSettings> settings = PlayerSettings{}) {
        init_display_constants(width, height);
        game = std::make_unique<Game>(options(settings, record_blocks));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // The game on its test folders with options of the test's own: `adjust`
    // sees them (and the log folder) before the game starts.
    explicit EngineHarness(const std::function<void(EngineOptions&)>& adjust) {
        init_display_constants(1440, 900);
        EngineOptions o = options(PlayerSettings{}, false);
        adjust(o);
        game = std::make_unique<Game>(o);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // One whole frame step. Returns the event step's result.
    bool frame() { return game->step(); }

    // Frames without drawing, for long stretches where only state matters.
    void quick_frames(int count) {
        for (int i = 0; i < count; ++i) {
            game->step(FrameDraw::Skip);
        }
    }

    // Lets a new screen stand long enough for presses to count again.
    void settle() { quick_frames(PRESS_GUARD_FRAMES); }

    void key(SDL_Keycode sym, bool repeat = false) { push(events::key(sym, repeat)); }
    // A click: the button goes down and comes up at the same place.
    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        push(events::button(x, y, button, which));
        push(events::button(x, y, button, which, SDL_MOUSEBUTTONUP));
    }
    void click(const Rect& r) { click(r.centerx(), r.centery()); }
    void button_down(int x, int y) { push(events::button(x, y)); }
    void button_up(int x, int y) {
        push(events::button(x, y, SDL_BUTTON_LEFT, 0, SDL_MOUSEBUTTONUP));
    }
    // A tap: the finger touches and lifts at the same place.
    void finger(float fx, float fy) {
        push(events::finger(fx, fy));
        push(events::finger(fx, fy, SDL_FINGERUP));
    }
    // A tap on the middle pixel of `r`, in the touch screen's 0..1 units.
    void tap(const Rect& r) {
        finger((static_cast<float>(r.centerx()) + 0.5f) / static_cast<float>(SCREEN_WIDTH),
               (static_cast<float>(r.centery()) + 0.5f) / static_cast<float>(SCREEN_HEIGHT));
    }
    void wheel(int y) { push(events::wheel(y)); }
    void quit() { push(events::quit()); }

    // From the menu to the first trial of level 1, ready for an answer.
    void start_and_pass_study() {
        key(SDLK_RETURN);
        frame();
        settle();
        key(SDLK_SPACE);
        frame();
        settle();
    }

    int correct_index() const { return game->levels()->get_current_trial()->correct_index; }
    int wrong_index() const { return (correct_index() + 1) % 4; }

    // Answers the current trial by clicking an option, lets the feedback run
    // out and the next screen settle.
    void answer(bool correct) {
        const int index = correct ? correct_index() : wrong_index();
        click(game->run_state().option_rects.at(static_cast<size_t>(index)));
        frame();
        quick_frames(FEEDBACK_DURATION - 1);
        settle();
    }

    // Answers every trial of the current level; leaves the level-complete or
    // game-complete overlay showing.
    void play_level(bool correct = true) {
        const int trials = static_cast<int>(game->levels()->trials.size());
        for (int i = 0; i < trials; ++i) {
            answer(correct);
        }
    }

    // From the level-complete overlay to the next level's first trial.
    void next_level() {
        key(SDLK_RETURN);
        frame();
        settle();
        key(SDLK_SPACE);
        frame();
        settle();
    }

    std::filesystem::path log_file() const {
        return logs_.path() / "session_logs" / "velnor_33_spaced_retrieval_sessions.csv";
    }

    // Data rows of the session log (header dropped), split at commas; the
    // logger's own tests check quoting against Python's csv module.
    std::vector<std::vector<std::string>> rows() const {
        std::vector<std::vector<std::string>> out;
        if (!std::filesystem::exists(log_file())) {
            return out;
        }
        std::string text = read_file(log_file());
        std::istringstream lines(text);
        std::string line;
        bool header = true;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (header) {
                header = false;
                continue;
            }
            std::vector<std::string> fields;
            std::istringstream cells(line);
            std::string cell;
            while (std::getline(cells, cell, ',')) {
                fields.push_back(cell);
            }
            out.push_back(fields);
        }
        return out;
    }

    // Where the game keeps the player's settings and the resume point.
    std::filesystem::path player_dir() const { return logs_.path() / "player"; }

    // The family's facts file of this game (none until a fact is stored).
    std::filesystem::path family_file() const {
        return logs_.path() / "family" / "family_facts.json";
    }

    // Another start of the game on the same folders, as on the next day.
    void restart() {
        game.reset();
        game = std::make_unique<Game>(options(std::nullopt, false));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The same with options of the test's own (another day's date).
    void restart(const std::function<void(EngineOptions&)>& adjust) {
        game.reset();
        EngineOptions o = options(PlayerSettings{}, false);
        adjust(o);
        game = std::make_unique<Game>(o);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    std::unique_ptr<Game> game;

    // Where the game's own list of files looks, a folder of the test's own.
    std::filesystem::path home_dir() const { return logs_.path() / "home"; }

  private:
    EngineOptions options(std::optional<PlayerSettings> settings, bool record_blocks) const {
        EngineOptions o;
        o.log_dir = logs_.path() / "session_logs";
        o.log_fallback_dir = logs_.path() / "fallback";
        o.record_web_blocks = record_blocks;
        o.player_data_dir = player_dir();
        o.family_file = family_file();
        o.settings = settings;
        o.settings_screen = true;
        // Never the desktop's own chooser nor the real home folder.
        o.choose_file = [](ChooserKind, const std::string&, const std::filesystem::path&) {
            return ChosenFile{};
        };
        o.import_home = home_dir();
        // No test starts the machine's own speech: a voice with no Korean.
        o.voice = Voice{[] { return false; }, [](const std::string&) {}, [] {}};
        return o;
    }

    static void push(SDL_Event e) { ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError(); }

    TempDir logs_;
};

// Column indexes of the session log.
inline constexpr size_t COL_STATUS = 1;
inline constexpr size_t COL_CORRECT = 7;
inline constexpr size_t COL_WRONG = 8;
inline constexpr size_t COL_SCORE = 11;

}  // namespace hwirodam::test
