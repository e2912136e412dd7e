// Brings a real Game to each of its screens with real SDL events, for the
// screenshot tool and the frame benchmark.
#pragma once

#include "engine_seam.h"
#include "game.h"
#include "records_fixture.h"
#include "sdl_events.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace hwirodam::scenes {

enum class Screen {
    Menu,
    Study,
    Trial,
    TrialFocusMoved,
    FeedbackCorrect,
    FeedbackWrong,
    LevelComplete,
    GameComplete,
    Guide,
    GuideScrolled,
    // With the player's choices: the menu of a stopped run, the settings
    // screen, and a miss under "누를 때까지" with the right answer shown.
    MenuContinue,
    Settings,
    FeedbackWrongAnswerShown,
    // The caregiver's view of the records over a small history: the weeks,
    // then the facts.
    Records,
    RecordsFacts,
    // The menu's notice of a settings file found damaged and kept aside, and
    // of rows that could be stored nowhere.
    MenuSettingsDamaged,
    MenuRecordsLost,
};

struct ScreenName {
    Screen screen;
    const char* name;
};

inline constexpr std::array<ScreenName, 17> SCREENS{{
    {Screen::Menu, "menu"},
    {Screen::Study, "study"},
    {Screen::Trial, "trial"},
    {Screen::TrialFocusMoved, "trial_focus_moved"},
    {Screen::FeedbackCorrect, "feedback_correct"},
    {Screen::FeedbackWrong, "feedback_wrong"},
    {Screen::LevelComplete, "level_complete"},
    {Screen::GameComplete, "game_complete"},
    {Screen::Guide, "guide"},
    {Screen::GuideScrolled, "guide_scrolled"},
    {Screen::MenuContinue, "menu_continue"},
    {Screen::Settings, "settings"},
    {Screen::FeedbackWrongAnswerShown, "feedback_wrong_answer_shown"},
    {Screen::Records, "records"},
    {Screen::RecordsFacts, "records_facts"},
    {Screen::MenuSettingsDamaged, "menu_settings_damaged"},
    {Screen::MenuRecordsLost, "menu_records_lost"},
}};

// A Game whose session log goes to a throwaway directory.
class SceneDriver {
  public:
    // `screen` picks the player's folder and settings it is reached with.
    SceneDriver(int width, int height, Screen screen = Screen::Menu) {
        init_display_constants(width, height);
        char pattern[] = "/tmp/hwirodam-scenes-XXXXXX";
        const char* dir = mkdtemp(pattern);
        log_dir_ = dir != nullptr ? dir : std::filesystem::temp_directory_path().string();
        EngineOptions options;
        options.log_dir = log_dir_;
        options.log_fallback_dir = log_dir_;
        options.player_data_dir = std::filesystem::path(log_dir_) / "player";
        options.family_file = std::filesystem::path(log_dir_) / "family" / "family_facts.json";
        if (screen == Screen::MenuContinue) {
            save_resume_point(*options.player_data_dir / RESUME_POINT_FILE, ResumePoint{2});
        }
        options.settings = PlayerSettings{};
        if (screen == Screen::FeedbackWrongAnswerShown) {
            options.settings = PlayerSettings{FeedbackPace::UntilPressed, true, true};
        }
        if (screen == Screen::Records || screen == Screen::RecordsFacts) {
            test::write_fixture_answers(std::filesystem::path(log_dir_) /
                                        answers_file_name("velnor_33_spaced_retrieval"));
            options.records_today = test::FIXTURE_TODAY;
            // No browser opens from a screenshot.
            options.open_report = [](const std::filesystem::path&) { return false; };
        }
        if (screen == Screen::MenuSettingsDamaged) {
            std::filesystem::create_directories(*options.player_data_dir);
            std::ofstream(*options.player_data_dir / PLAYER_SETTINGS_FILE) << "{\"version\": 1,";
            options.settings.reset();
        }
        if (screen == Screen::MenuRecordsLost) {
            // Both folders below a plain file: nowhere to make a file.
            const std::filesystem::path blocked = std::filesystem::path(log_dir_) / "blocked";
            std::ofstream{blocked};
            options.log_dir = blocked / "logs";
            options.log_fallback_dir = blocked / "per_user";
        }
        game = std::make_unique<Game>(options);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~SceneDriver() {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(log_dir_, ec);
    }

    void key(SDL_Keycode sym) { push(events::key(sym)); }
    void click_option(int index) {
        const Rect r = game->run_state().option_rects.at(static_cast<size_t>(index));
        SDL_Event down = events::button(r.centerx(), r.centery());
        SDL_PushEvent(&down);
        push(events::button(r.centerx(), r.centery(), SDL_BUTTON_LEFT, 0, SDL_MOUSEBUTTONUP));
    }
    void wheel(int y) { push(events::wheel(y)); }
    // Pushes the event, lets the game take it and lets what it shows settle
    // past the press guard.
    void push(SDL_Event e) {
        SDL_PushEvent(&e);
        step();
        for (int i = 0; i < PRESS_GUARD_FRAMES; ++i) {
            step();
        }
    }
    void step() { game->step(FrameDraw::Skip); }
    int correct() const { return game->levels()->get_current_trial()->correct_index; }

    void answer_and_wait(bool right) {
        click_option(right ? correct() : (correct() + 1) % 4);
        for (int i = 1 + PRESS_GUARD_FRAMES; i < FEEDBACK_DURATION + PRESS_GUARD_FRAMES; ++i) {
            step();
        }
    }
    void play_level() {
        const size_t trials = game->levels()->trials.size();
        for (size_t i = 0; i < trials; ++i) {
            answer_and_wait(i % 5 != 4);
        }
    }

    // From a fresh game in the menu to `screen`.
    void reach(Screen screen) {
        switch (screen) {
            case Screen::Menu:
                break;
            case Screen::Study:
                key(SDLK_RETURN);
                break;
            case Screen::Trial:
                key(SDLK_RETURN);
                key(SDLK_SPACE);
                break;
            case Screen::TrialFocusMoved:
                reach(Screen::Trial);
                key(SDLK_DOWN);
                key(SDLK_DOWN);
                break;
            case Screen::FeedbackCorrect:
                reach(Screen::Trial);
                click_option(correct());
                break;
            case Screen::FeedbackWrong:
                reach(Screen::Trial);
                click_option((correct() + 1) % 4);
                break;
            case Screen::LevelComplete:
                reach(Screen::Trial);
                play_level();
                break;
            case Screen::GameComplete:
                reach(Screen::Trial);
                for (int level = 0; level < TOTAL_LEVELS; ++level) {
                    play_level();
                    if (level + 1 < TOTAL_LEVELS) {
                        key(SDLK_RETURN);
                        key(SDLK_SPACE);
                    }
                }
                break;
            case Screen::Guide:
                key(SDLK_i);
                break;
            case Screen::GuideScrolled:
                key(SDLK_i);
                wheel(-6);
                break;
            case Screen::MenuContinue:
                break;
            case Screen::Settings:
                key(SDLK_s);
                key(SDLK_DOWN);
                break;
            case Screen::FeedbackWrongAnswerShown:
                reach(Screen::Trial);
                click_option((correct() + 1) % 4);
                break;
            case Screen::Records:
                key(SDLK_r);
                break;
            case Screen::RecordsFacts:
                key(SDLK_r);
                key(SDLK_PAGEDOWN);
                break;
            case Screen::MenuSettingsDamaged:
                break;
            case Screen::MenuRecordsLost:
                reach(Screen::Trial);
                answer_and_wait(true);
                key(SDLK_ESCAPE);
                break;
        }
    }

    std::unique_ptr<Game> game;

  private:
    std::string log_dir_;
};

}  // namespace hwirodam::scenes
