// Brings a real Game to each of its screens with real SDL events, for the
// screenshot tool and the frame benchmark.
#pragma once

#include "data_files.h"
#include "engine_seam.h"
#include "family/caregiver_area.h"
#include "family/family_store.h"
#include "family/training_store.h"
#include "game.h"
#include "records_fixture.h"
#include "sdl_events.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
    // The family's game on a later day, opening with the question cold, and
    // the caregiver's training screen.
    FamilyColdQuestion,
    CaregiverTraining,
    // The caregiver's area after the number, and the caregiver's settings
    // reached from it.
    CaregiverArea,
    CaregiverSettings,
    // The menu's notice of a settings file found damaged and kept aside, and
    // of rows that could be stored nowhere.
    MenuSettingsDamaged,
    MenuRecordsLost,
};

struct ScreenName {
    Screen screen;
    const char* name;
};

inline constexpr std::array<ScreenName, 21> SCREENS{{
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
    {Screen::FamilyColdQuestion, "family_cold_question"},
    {Screen::CaregiverTraining, "caregiver_training"},
    {Screen::CaregiverArea, "caregiver_area"},
    {Screen::CaregiverSettings, "caregiver_settings"},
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
        if (screen == Screen::FeedbackWrongAnswerShown || screen == Screen::CaregiverSettings) {
            options.settings = PlayerSettings{FeedbackPace::UntilPressed, true, true};
        }
        if (screen == Screen::Records || screen == Screen::RecordsFacts ||
            screen == Screen::FamilyColdQuestion || screen == Screen::CaregiverTraining ||
            screen == Screen::CaregiverArea || screen == Screen::CaregiverSettings) {
            write_family_history(*options.family_file);
            options.records_today = test::FIXTURE_TODAY;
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
            const std::ofstream made{blocked};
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

    // The fixture's family fact with the training of three sessions on
    // three days, learned on the last: the records' data sheet.
    static void write_family_history(const std::filesystem::path& facts_file) {
        FamilyRecord family;
        FamilyFact fact;
        fact.fact = "큰딸은 분당에 삽니다.";
        fact.question = test::FIXTURE_FAMILY;
        fact.answer = "분당";
        fact.wrong = {"일산", "수원", "인천"};
        family.facts.push_back(fact);
        FamilyFact medicine = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
        medicine.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
        family.facts.push_back(medicine);
        std::mt19937_64 engine(11);
        family.pin = make_pin("1234", engine);
        data_files::write_atomically(facts_file, family_to_json(family, true));
        TrainingRecord training;
        FactTraining t;
        t.question = fact.question;
        t.answer = fact.answer;
        t.stage = TrainingStage::Learned;
        t.right_days = {test::FIXTURE_TODAY - 4, test::FIXTURE_TODAY - 3, test::FIXTURE_TODAY - 2};
        t.learned_day = test::FIXTURE_TODAY - 2;
        const auto line = [](long long day, std::optional<bool> opening, int longest, int asked,
                             int right, std::vector<int> missed) {
            SessionSheet s;
            s.day = day;
            s.opening_right = opening;
            s.longest_right_s = longest;
            s.asked = asked;
            s.right = right;
            s.missed_s = std::move(missed);
            return s;
        };
        t.sessions = {line(test::FIXTURE_TODAY - 5, std::nullopt, 240, 6, 4, {30, 480}),
                      line(test::FIXTURE_TODAY - 4, true, 480, 7, 7, {}),
                      line(test::FIXTURE_TODAY - 3, true, 120, 8, 7, {240}),
                      line(test::FIXTURE_TODAY - 2, true, 0, 1, 1, {})};
        training.facts.push_back(t);
        // The second, trained once the day before: its question opens the next session.
        FactTraining m;
        m.question = medicine.question;
        m.answer = medicine.answer;
        m.stage = TrainingStage::Training;
        m.sessions = {line(test::FIXTURE_TODAY - 1, std::nullopt, 120, 6, 5, {240})};
        training.facts.push_back(m);
        TrainingStore(training_file_for(facts_file)).store(training);
    }

    void key(SDL_Keycode sym) { push(events::key(sym)); }
    void click_option(int index) {
        const Rect r = game->run_state().option_rects.at(static_cast<size_t>(index));
        SDL_Event down = events::button(r.centerx(), r.centery());
        SDL_PushEvent(&down);
        push(events::button(r.centerx(), r.centery(), SDL_BUTTON_LEFT, 0, SDL_MOUSEBUTTONUP));
    }
    void wheel(int y) { push(events::wheel(y)); }
    // A row of the caregiver's area as the caregiver reaches it: G, the kept
    // number, then the row (the records by default).
    void area_row(AreaAction row = AreaAction::RECORDS) {
        for (SDL_Keycode k : {SDLK_g, SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_RETURN}) key(k);
        for (int i = 0; i < 20; ++i) {
            const CaregiverArea* area = game->caregiver_area();
            if (area == nullptr) return;
            std::vector<AreaAction> actions;
            for (const AreaWidget& w : area->widgets()) {
                if (w.focusable()) actions.push_back(w.action);
            }
            const auto f = static_cast<std::size_t>(area->focus());
            if (f < actions.size() && actions[f] == row) break;
            key(SDLK_DOWN);
        }
        key(SDLK_RETURN);
    }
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
        // The wrong choice is the next option, wrapping round: with 3 correct, (3 + 1) % 4 = 0.
        click_option(right ? correct() : (correct() + 1) % 4);
        // Starts at the steps click_option() has already spent, leaving FEEDBACK_DURATION - 1 to
        // run, so click and wait together take FEEDBACK_DURATION + PRESS_GUARD_FRAMES steps.
        for (int i = 1 + PRESS_GUARD_FRAMES; i < FEEDBACK_DURATION + PRESS_GUARD_FRAMES; ++i) {
            step();
        }
    }
    void play_level() {
        // Taken before the first answer, so the loop's length does not depend on what the answers
        // do to the level.
        const size_t trials = game->levels()->trials.size();
        for (size_t i = 0; i < trials; ++i) {
            // Every fifth answer is wrong: in 12 trials those at i = 4 and 9, leaving 10 right.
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
                area_row();
                break;
            case Screen::RecordsFacts:
                area_row();
                key(SDLK_PAGEDOWN);
                break;
            case Screen::FamilyColdQuestion:
                key(SDLK_f);
                break;
            case Screen::CaregiverTraining:
                key(SDLK_g);
                for (SDL_Keycode k : {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_RETURN}) key(k);
                // The first screen's fifth row.
                for (int i = 0; i < 4; ++i) key(SDLK_DOWN);
                key(SDLK_RETURN);
                break;
            case Screen::CaregiverArea:
                for (SDL_Keycode k : {SDLK_g, SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_RETURN}) key(k);
                break;
            case Screen::CaregiverSettings:
                area_row(AreaAction::METHOD_SETTINGS);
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
