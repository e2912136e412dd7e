// The engine as a whole: state table, timing of the feedback, sessions and
// run totals, driven through real SDL events.
#include "engine_harness.h"

#include <functional>

namespace hwirodam::test {
namespace {

enum class Scene { Menu, Study, Answering, Feedback, LevelComplete, License };

const char* scene_name(Scene s) {
    switch (s) {
        case Scene::Menu:
            return "menu";
        case Scene::Study:
            return "study";
        case Scene::Answering:
            return "answering";
        case Scene::Feedback:
            return "feedback";
        case Scene::LevelComplete:
            return "level_complete";
        case Scene::License:
            return "license";
    }
    return "?";
}

void reach(EngineHarness& h, Scene setup) {
    switch (setup) {
        case Scene::Menu:
            break;
        case Scene::Study:
            h.key(SDLK_RETURN);
            h.frame();
            break;
        case Scene::Answering:
            h.start_and_pass_study();
            break;
        case Scene::Feedback:
            h.start_and_pass_study();
            h.key(SDLK_RETURN);
            h.frame();
            break;
        case Scene::LevelComplete:
            h.start_and_pass_study();
            h.play_level();
            break;
        case Scene::License:
            h.key(SDLK_i);
            h.frame();
            break;
    }
}

enum class Push { Escape, I, Down, Space, Return, KeypadEnter, ClickAnywhere, RightClick, Wheel };

void push(EngineHarness& h, Push input) {
    switch (input) {
        case Push::Escape:
            h.key(SDLK_ESCAPE);
            break;
        case Push::I:
            h.key(SDLK_i);
            break;
        case Push::Down:
            h.key(SDLK_DOWN);
            break;
        case Push::Space:
            h.key(SDLK_SPACE);
            break;
        case Push::Return:
            h.key(SDLK_RETURN);
            break;
        case Push::KeypadEnter:
            h.key(SDLK_KP_ENTER);
            break;
        // The far corner lies inside no option.
        case Push::ClickAnywhere:
            h.click(5, SCREEN_HEIGHT - 5);
            break;
        case Push::RightClick:
            h.click(5, SCREEN_HEIGHT - 5, SDL_BUTTON_RIGHT);
            break;
        case Push::Wheel:
            h.wheel(-2);
            break;
    }
}

struct TableCase {
    Scene setup;
    Push input;
    GameState expected;
    bool study_after;  // PLAYING with the study screen still showing
    size_t rows_after;
};

TEST(EngineStateTable, EachInputInEachState) {
    const TableCase cases[] = {
        {Scene::Menu, Push::I, GameState::LICENSE, false, 0},
        {Scene::Menu, Push::Space, GameState::PLAYING, true, 0},
        {Scene::Menu, Push::Return, GameState::PLAYING, true, 0},
        {Scene::Menu, Push::ClickAnywhere, GameState::PLAYING, true, 0},
        {Scene::Menu, Push::Escape, GameState::MENU, false, 0},
        {Scene::Menu, Push::Down, GameState::MENU, false, 0},
        {Scene::Menu, Push::Wheel, GameState::MENU, false, 0},
        {Scene::Menu, Push::KeypadEnter, GameState::MENU, false, 0},
        {Scene::Menu, Push::RightClick, GameState::MENU, false, 0},
        {Scene::Study, Push::Space, GameState::PLAYING, false, 0},
        {Scene::Study, Push::ClickAnywhere, GameState::PLAYING, false, 0},
        {Scene::Study, Push::Escape, GameState::MENU, false, 1},
        {Scene::Study, Push::I, GameState::PLAYING, true, 0},
        {Scene::Study, Push::Down, GameState::PLAYING, true, 0},
        {Scene::Answering, Push::Return, GameState::FEEDBACK, false, 0},
        {Scene::Answering, Push::Space, GameState::FEEDBACK, false, 0},
        {Scene::Answering, Push::ClickAnywhere, GameState::PLAYING, false, 0},
        {Scene::Answering, Push::Escape, GameState::MENU, false, 1},
        {Scene::Answering, Push::I, GameState::PLAYING, false, 0},
        {Scene::Answering, Push::KeypadEnter, GameState::PLAYING, false, 0},
        {Scene::Feedback, Push::Return, GameState::FEEDBACK, false, 0},
        {Scene::Feedback, Push::ClickAnywhere, GameState::FEEDBACK, false, 0},
        {Scene::Feedback, Push::I, GameState::FEEDBACK, false, 0},
        {Scene::Feedback, Push::Escape, GameState::MENU, false, 1},
        {Scene::LevelComplete, Push::Return, GameState::PLAYING, true, 0},
        {Scene::LevelComplete, Push::ClickAnywhere, GameState::PLAYING, true, 0},
        {Scene::LevelComplete, Push::Escape, GameState::LEVEL_COMPLETE, false, 0},
        {Scene::LevelComplete, Push::I, GameState::LEVEL_COMPLETE, false, 0},
        {Scene::LevelComplete, Push::Wheel, GameState::LEVEL_COMPLETE, false, 0},
        {Scene::License, Push::Escape, GameState::MENU, false, 0},
        {Scene::License, Push::ClickAnywhere, GameState::MENU, false, 0},
        {Scene::License, Push::Space, GameState::LICENSE, false, 0},
        {Scene::License, Push::Return, GameState::LICENSE, false, 0},
        {Scene::License, Push::I, GameState::LICENSE, false, 0},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(std::string(scene_name(c.setup)) + " input " +
                     std::to_string(static_cast<int>(c.input)));
        EngineHarness h;
        reach(h, c.setup);
        const int trials_before = h.game->total_trials;
        push(h, c.input);
        EXPECT_TRUE(h.frame());
        EXPECT_EQ(h.game->state, c.expected);
        if (c.expected == GameState::PLAYING) {
            EXPECT_EQ(h.game->level_study_active(), c.study_after);
        }
        EXPECT_EQ(h.rows().size(), c.rows_after);
        if (c.setup == Scene::Answering && c.expected == GameState::PLAYING) {
            EXPECT_EQ(h.game->total_trials, trials_before) << "no answer may be counted";
        }
    }
}

TEST(EngineStateTable, WindowCloseWritesOneRowOnlyDuringPlay) {
    struct Case {
        Scene setup;
        size_t rows;
    };
    const Case cases[] = {{Scene::Menu, 0},     {Scene::Study, 1},         {Scene::Answering, 1},
                          {Scene::Feedback, 1}, {Scene::LevelComplete, 1}, {Scene::License, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(scene_name(c.setup));
        EngineHarness h;
        reach(h, c.setup);
        h.quit();
        h.key(SDLK_RETURN);  // behind the quit: dropped
        EXPECT_FALSE(h.frame());
        // The final clean-up asks again; no second row follows.
        h.game->_finish_session("stopped");
        const auto rows = h.rows();
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(rows[0][COL_STATUS], "stopped");
        }
    }
}

TEST(EngineFeedback, InputWaitsAndTheNextTrialFollowsAfter71Frames) {
    EngineHarness h;
    h.start_and_pass_study();
    h.key(SDLK_RETURN);
    h.frame();
    ASSERT_EQ(h.game->state, GameState::FEEDBACK);
    EXPECT_EQ(h.game->feedback_timer, FEEDBACK_DURATION - 1);
    for (int i = 1; i < FEEDBACK_DURATION - 1; ++i) {
        h.key(SDLK_RETURN);
        h.key(SDLK_DOWN);
        h.click(h.game->option_rects[1]);
        h.frame();
        ASSERT_EQ(h.game->state, GameState::FEEDBACK) << "frame " << i;
    }
    EXPECT_EQ(h.game->level_manager->current_trial_index, 0);
    h.frame();
    EXPECT_EQ(h.game->state, GameState::PLAYING);
    EXPECT_EQ(h.game->level_manager->current_trial_index, 1);
    EXPECT_EQ(h.game->total_trials, 1);
    EXPECT_EQ(h.game->feedback_timer, 0);
    EXPECT_EQ(h.game->keyboard_focus_index, 0) << "a new trial starts on its first option";
}

TEST(EngineFeedback, TextsAndColoursFollowTheAnswer) {
    EngineHarness h;
    h.start_and_pass_study();
    h.click(h.game->option_rects[static_cast<size_t>(h.correct_index())]);
    h.frame();
    EXPECT_EQ(h.game->feedback_text, "맞았습니다.");
    EXPECT_EQ(h.game->feedback_color, COLORS.SUCCESS);
    h.quick_frames(FEEDBACK_DURATION - 1);
    h.click(h.game->option_rects[static_cast<size_t>(h.wrong_index())]);
    h.frame();
    EXPECT_EQ(h.game->feedback_text, "괜찮습니다. 천천히 다시 떠올려 보세요.");
    EXPECT_EQ(h.game->feedback_color, COLORS.ERROR);
    EXPECT_EQ(h.game->total_score, 1);
    EXPECT_EQ(h.game->total_trials, 2);
}

TEST(EngineFeedback, EscapeLeavesAtOnceAndANewGameStartsFresh) {
    EngineHarness h;
    h.start_and_pass_study();
    h.answer(true);
    h.key(SDLK_RETURN);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->state, GameState::MENU);
    EXPECT_EQ(h.game->feedback_timer, 0);
    EXPECT_TRUE(h.game->feedback_text.empty());
    auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][COL_STATUS], "stopped");
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]) + std::stoi(rows[0][COL_WRONG]), 2);
    // No advance follows the abandoned feedback.
    h.quick_frames(FEEDBACK_DURATION * 2);
    EXPECT_EQ(h.game->state, GameState::MENU);
    // Totals survive the return to the menu until the next game starts.
    EXPECT_EQ(h.game->total_trials, 2);
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_EQ(h.game->level_manager->current_level, 0);
    EXPECT_EQ(h.game->total_score, 0);
    EXPECT_EQ(h.game->total_trials, 0);
    EXPECT_TRUE(h.game->session_active);
}

TEST(EngineInput, FirstOptionHasTheFocusAndArrowsMoveIt) {
    EngineHarness h;
    h.start_and_pass_study();
    EXPECT_EQ(h.game->keyboard_focus_index, 0);
    const bool first_is_correct = h.correct_index() == 0;
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->total_score, first_is_correct ? 1 : 0);
    h.quick_frames(FEEDBACK_DURATION - 1);

    const int target = h.correct_index();
    for (int i = 0; i < target; ++i) {
        h.key(SDLK_DOWN);
    }
    h.key(SDLK_LEFT);  // a single column: sideways keeps the focus
    h.frame();
    EXPECT_EQ(h.game->keyboard_focus_index, target);
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->total_score, (first_is_correct ? 1 : 0) + 1);
}

TEST(EngineInput, PressesBetweenButtonsOrOnTheBoardCountNothing) {
    EngineHarness h;
    h.start_and_pass_study();
    const Rect first = h.game->option_rects[0];
    const Rect second = h.game->option_rects[1];
    const Point gaps[] = {
        {first.centerx(), first.bottom()},  // bottom edge is outside
        {first.centerx(), (first.bottom() + second.top()) / 2},
        {h.game->board_rect.centerx(), h.game->board_rect.centery()},
        {first.left() - 1, first.centery()},
    };
    for (const Point& p : gaps) {
        h.click(p.x, p.y);
        h.frame();
        EXPECT_EQ(h.game->state, GameState::PLAYING);
    }
    EXPECT_EQ(h.game->total_trials, 0);
    h.click(second.left(), second.top());  // top-left corner pixel is inside
    h.frame();
    EXPECT_EQ(h.game->state, GameState::FEEDBACK);
    EXPECT_EQ(h.game->total_trials, 1);
}

TEST(EngineInput, SingleSpaceOnTheStudyScreenDoesNotAnswer) {
    EngineHarness h;
    h.key(SDLK_SPACE);
    h.frame();
    ASSERT_TRUE(h.game->level_study_active());
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_FALSE(h.game->level_study_active());
    EXPECT_EQ(h.game->state, GameState::PLAYING);
    EXPECT_EQ(h.game->total_trials, 0);
}

TEST(EngineInput, HeldKeyAnswersOnce) {
    EngineHarness h;
    h.start_and_pass_study();
    h.key(SDLK_RETURN);
    for (int i = 0; i < 5; ++i) {
        h.key(SDLK_RETURN, true);
    }
    h.frame();
    // The key stays down through the feedback and into the next trial.
    for (int i = 0; i < FEEDBACK_DURATION + 10; ++i) {
        h.key(SDLK_RETURN, true);
        h.frame();
    }
    EXPECT_EQ(h.game->total_trials, 1);
    EXPECT_EQ(h.game->state, GameState::PLAYING);
    EXPECT_EQ(h.game->level_manager->current_trial_index, 1);
}

TEST(EngineInput, TouchWithItsSyntheticMousePressCountsOnce) {
    EngineHarness h;
    // SDL reports one touch as a finger event and a mouse press from SDL_TOUCH_MOUSEID.
    h.finger(0.5f, 0.5f);
    h.click(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    h.frame();
    EXPECT_EQ(h.game->state, GameState::PLAYING);
    EXPECT_TRUE(h.game->level_study_active()) << "the study screen must not be skipped";

    h.key(SDLK_SPACE);
    h.frame();
    const Rect target = h.game->option_rects[static_cast<size_t>(h.correct_index())];
    h.finger(static_cast<float>(target.centerx()) / SCREEN_WIDTH,
             static_cast<float>(target.centery()) / SCREEN_HEIGHT);
    h.click(target.centerx(), target.centery(), SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    h.frame();
    EXPECT_EQ(h.game->total_trials, 1);
    EXPECT_EQ(h.game->total_score, 1);
}

TEST(EngineInput, GuideScrollNeverBelowZeroAndKeptAcrossVisits) {
    EngineHarness h;
    h.key(SDLK_i);
    h.frame();
    ASSERT_EQ(h.game->state, GameState::LICENSE);
    h.wheel(-3);  // toward the user
    h.frame();
    EXPECT_EQ(h.game->license_scroll_offset, 3);
    h.wheel(5);
    h.frame();
    EXPECT_EQ(h.game->license_scroll_offset, 0);
    h.wheel(-4);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.key(SDLK_i);
    h.frame();
    EXPECT_EQ(h.game->license_scroll_offset, 4);
    // Extreme wheel amounts saturate instead of overflowing.
    h.wheel(INT_MIN + 1);
    h.frame();
    h.wheel(INT_MIN + 1);
    h.frame();
    EXPECT_EQ(h.game->license_scroll_offset, INT_MAX);
}

TEST(EngineInput, LastOptionBelowTheScreenIsStillReachableByKeys) {
    EngineHarness h(1440, 740);
    h.start_and_pass_study();
    EXPECT_GE(h.game->option_rects[3].top(), SCREEN_HEIGHT);
    h.key(SDLK_DOWN);
    h.key(SDLK_DOWN);
    h.key(SDLK_DOWN);
    h.key(SDLK_DOWN);  // the last option keeps the focus
    h.frame();
    EXPECT_EQ(h.game->keyboard_focus_index, 3);
    const bool last_is_correct = h.correct_index() == 3;
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->total_score, last_is_correct ? 1 : 0);
    EXPECT_EQ(h.game->total_trials, 1);
}

TEST(EngineLevels, LevelCompleteShowsTheLevelsOwnScore) {
    EngineHarness h;
    h.start_and_pass_study();
    // Level 1 has six trials: four right, two wrong.
    const bool pattern[] = {true, false, true, true, false, true};
    for (bool right : pattern) {
        h.answer(right);
    }
    ASSERT_EQ(h.game->state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(h.game->summary_lines, (Lines{"이번 단계 점수 4 / 6"}));
    h.next_level();
    h.play_level(true);
    ASSERT_EQ(h.game->state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(h.game->summary_lines, (Lines{"이번 단계 점수 6 / 6"}));
    EXPECT_EQ(h.game->total_score, 10);
    EXPECT_EQ(h.game->total_trials, 12);
    EXPECT_TRUE(h.rows().empty()) << "the session carries on across levels";
}

TEST(EngineRun, AWholeCorrectRunEndsOn240Of240WithOneCompletedRow) {
    EngineHarness h;
    Lines shown;
    RendererReplacements capture;
    capture.draw_game_complete = [&](const Lines& lines) { shown = lines; };
    h.game->ui_renderer->replace(capture);

    h.start_and_pass_study();
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        h.play_level(true);
        if (level + 1 < TOTAL_LEVELS) {
            ASSERT_EQ(h.game->state, GameState::LEVEL_COMPLETE) << "level " << level + 1;
            h.next_level();
        }
    }
    ASSERT_EQ(h.game->state, GameState::GAME_COMPLETE);
    h.frame();
    EXPECT_EQ(shown, (Lines{"전체 점수 240 / 240"}));
    auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u) << "written the moment the last feedback ends";
    EXPECT_EQ(rows[0][COL_STATUS], "completed");
    EXPECT_EQ(rows[0][COL_SCORE], "240");
    EXPECT_EQ(rows[0][COL_CORRECT], "240");
    EXPECT_EQ(rows[0][COL_WRONG], "0");

    // Escape on the overlay does nothing; a press returns to the menu, writing nothing.
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->state, GameState::GAME_COMPLETE);
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_EQ(h.game->state, GameState::MENU);
    h.quit();
    h.frame();
    EXPECT_EQ(h.rows().size(), 1u);
}

TEST(EngineRun, ARunWithWrongAnswersCountsEveryAnswer) {
    EngineHarness h;
    h.start_and_pass_study();
    int given = 0;
    int right = 0;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        const int trials = static_cast<int>(h.game->level_manager->trials.size());
        for (int t = 0; t < trials; ++t) {
            const bool correct = (given % 3) != 0;
            h.answer(correct);
            ++given;
            right += correct ? 1 : 0;
        }
        if (level + 1 < TOTAL_LEVELS) {
            h.next_level();
        }
    }
    ASSERT_EQ(h.game->state, GameState::GAME_COMPLETE);
    auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(given, 240);
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]) + std::stoi(rows[0][COL_WRONG]), 240);
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]), right);
    EXPECT_EQ(rows[0][COL_SCORE], rows[0][COL_CORRECT]);
}

TEST(EngineConstruction, WindowCarriesTheCaptionAndTheMeasuredSize) {
    EngineHarness h(1100, 740);
    EXPECT_STREQ(SDL_GetWindowTitle(h.game->window.get()), "휘로담");
    int w = 0;
    int hh = 0;
    SDL_GetWindowSize(h.game->window.get(), &w, &hh);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(hh, 740);
    EXPECT_EQ(h.game->screen->w, 1100);
    EXPECT_EQ(h.game->screen->h, 740);
    EXPECT_TRUE(SDL_GetWindowFlags(h.game->window.get()) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(h.game->session_logger->game_key, "velnor_33_spaced_retrieval");
    EXPECT_EQ(h.game->params.OPTION_COLUMNS, 1);
}

TEST(EngineConstruction, BaseEngineKeepsItsOwnParameters) {
    init_display_constants(1440, 900);
    TempDir logs;
    EngineOptions options;
    options.log_dir = logs.path();
    ChoiceGame engine(GameParams{}, options);
    EXPECT_STREQ(SDL_GetWindowTitle(engine.window.get()), "인지 훈련");
    EXPECT_EQ(engine.session_logger->game_key, "choice_game");
}

TEST(EngineDrawing, EveryCallGoesThroughTheRenderer) {
    EngineHarness h;
    std::vector<std::string> calls;
    RendererReplacements r;
    r.draw_menu = [&] { calls.push_back("menu"); };
    r.draw_top_bar = [&](const Lines& left, const std::optional<std::string>& center,
                         const std::optional<Lines>& right) {
        std::string s = "bar";
        for (const auto& l : left) s += "|" + l;
        s += "|" + center.value_or("-");
        for (const auto& l : right.value_or(Lines{})) s += "|" + l;
        calls.push_back(s);
    };
    r.draw_feedback = [&](const std::string& text, Color) { calls.push_back("toast|" + text); };
    r.draw_license = [&](int offset) { calls.push_back("license|" + std::to_string(offset)); };
    h.game->ui_renderer->replace(r);

    h.frame();
    h.key(SDLK_i);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.key(SDLK_RETURN);
    h.frame();
    h.key(SDLK_SPACE);
    h.frame();
    const bool correct = h.correct_index() == 0;
    h.key(SDLK_RETURN);
    h.frame();
    const std::vector<std::string> expected = {
        "menu",
        "license|0",
        "menu",
        "bar|단계 1|외워 둘 내용을 보세요.|1 / 1",
        "bar|단계 1|문항 1 / 6|알맞은 답을 골라 주세요.|점수 0",
        std::string("bar|단계 1|문항 1 / 6|알맞은 답을 골라 주세요.|점수 ") + (correct ? "1" : "0"),
        std::string("toast|") +
            (correct ? "맞았습니다." : "괜찮습니다. 천천히 다시 떠올려 보세요."),
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty()) << "natively no blocks are recorded";
}

}  // namespace
}  // namespace hwirodam::test
