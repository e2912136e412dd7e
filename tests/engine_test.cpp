// The engine as a whole: state table, timing of the feedback, sessions and
// run totals, driven through real SDL events.
#include "engine_harness.h"
#include "records_through_area.h"

#include <cstdio>
#include <functional>

namespace hwirodam::test {
namespace {

// The screens the state-table tests start from. reach() gets to each one with the same key presses
// a player would use, so a case starts from a state the engine reached by itself, never from
// fields set by hand.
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
    // Reached only for a value outside the enumerators. The switch has no default label, so a
    // compiler that checks enum switches can point at an enumerator added without a case here.
    return "?";
}

// Expects a new harness that still stands on the menu, which is why Scene::Menu needs no step. The
// other scenes are reached from there, so calling this twice on one harness would send the menu's
// keys to another screen.
void reach(EngineHarness& h, Scene setup) {
    switch (setup) {
        case Scene::Menu:
            break;
        case Scene::Study:
            h.key(SDLK_RETURN);
            h.frame();
            h.settle();
            break;
        case Scene::Answering:
            h.start_and_pass_study();
            break;
        case Scene::Feedback:
            h.start_and_pass_study();
            // Return answers with the focused option, the first one. Whether it is right depends
            // on the trial, but both answers lead to FEEDBACK. No settling follows, because the
            // feedback runs on a timer and waiting would use it up.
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
            h.settle();
            break;
    }
}

// The trace message of a failing table case prints the input as a number, counted in this order
// from 0: Escape is 0, Return is 4 and Wheel is 8. Inserting an enumerator shifts the numbers
// after it.
enum class Push { Escape, I, Down, Space, Return, KeypadEnter, ClickAnywhere, RightClick, Wheel };

// Only queues the input. The game sees it in the next frame, so the caller must step one before it
// checks the state.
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
    // Session rows in the log after the input: 1 where it abandons a running session, 0 where no
    // session was running or the session goes on.
    size_t rows_after;
};

// Runs one input on one screen per table row and checks the state, the study flag and the number
// of log rows after a single frame. Adding a screen or an input to the engine means adding its
// rows here.
TEST(EngineStateTable, EachInputInEachState) {
    // A session runs from the study screen on, so Escape there leaves one row although nothing has
    // been answered yet. Escape on the level-complete screen changes nothing and writes nothing.
    // Only the main Return key starts and answers; the keypad's Enter and the right button do
    // neither.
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
        // A new game for each row keeps the log empty and the totals at zero, so rows_after can be
        // an absolute count and one case cannot disturb the next.
        EngineHarness h;
        reach(h, c.setup);
        const int trials_before = h.game->run_state().total_trials;
        push(h, c.input);
        EXPECT_TRUE(h.frame());
        EXPECT_EQ(h.game->run_state().state, c.expected);
        // The study screen and the trial share the state PLAYING, so the state alone cannot tell
        // them apart. study_after is compared only here; in rows that expect another state its
        // value has no effect.
        if (c.expected == GameState::PLAYING) {
            EXPECT_EQ(h.game->level_study_active(), c.study_after);
        }
        EXPECT_EQ(h.rows().size(), c.rows_after);
        if (c.setup == Scene::Answering && c.expected == GameState::PLAYING) {
            EXPECT_EQ(h.game->run_state().total_trials, trials_before)
                << "no answer may be counted";
        }
    }
}

// Closing the window must leave one "stopped" row from the study screen up to the level-complete
// screen, since a session goes on across levels, and none from the menu or the guide, where no
// session runs.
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
        // frame() answers false once the game is to end, which is how a caller's loop learns to
        // stop. The Return queued behind the quit must not start a game from the menu or add an
        // answer during play.
        EXPECT_FALSE(h.frame());
        // The final clean-up asks again; no second row follows.
        h.game->end_session();
        const auto rows = h.rows();
        // A fatal check, because rows[0] below would read past the end of an empty list if the
        // count were wrong.
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(rows[0][COL_STATUS], "stopped");
        }
    }
}

// Follows the feedback timer frame by frame. The answer's own frame leaves FEEDBACK_DURATION - 1,
// that is 71, on the timer; the loop then covers 70 frames that must all stay in FEEDBACK, and the
// single frame after it is the 71st, in which the next trial appears.
TEST(EngineFeedback, InputWaitsAndTheNextTrialFollowsAfter71Frames) {
    EngineHarness h;
    h.start_and_pass_study();
    h.key(SDLK_RETURN);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);
    EXPECT_EQ(h.game->run_state().feedback_timer, FEEDBACK_DURATION - 1);
    for (int i = 1; i < FEEDBACK_DURATION - 1; ++i) {
        // Each waiting frame gets a Return, a Down and a click on the second option. If any were
        // stored or acted on, the trial count would pass 1 or the new trial would not start with
        // the focus on option 0.
        h.key(SDLK_RETURN);
        h.key(SDLK_DOWN);
        h.click(h.game->run_state().option_rects[1]);
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK) << "frame " << i;
    }
    // The engine stays on the answered trial until the feedback ends, so option rectangles and the
    // correct index still belong to that trial during FEEDBACK. Other tests rely on this when they
    // ask for the correct index after an answer.
    EXPECT_EQ(h.game->levels()->current_trial_index, 0);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->levels()->current_trial_index, 1);
    EXPECT_EQ(h.game->run_state().total_trials, 1);
    EXPECT_EQ(h.game->run_state().feedback_timer, 0);
    EXPECT_EQ(h.game->run_state().keyboard_focus_index, 0)
        << "a new trial starts on its first option";
}

TEST(EngineFeedback, TextsAndColoursFollowTheAnswer) {
    EngineHarness h;
    h.start_and_pass_study();
    h.click(h.game->run_state().option_rects[static_cast<size_t>(h.correct_index())]);
    h.frame();
    EXPECT_EQ(h.game->run_state().feedback_text, "맞았습니다.");
    EXPECT_EQ(h.game->run_state().feedback_color, COLORS.SUCCESS);
    // The frame of the answer has already taken one tick, so FEEDBACK_DURATION - 1 more frames
    // bring the next trial. settle() then lets the press guard run out; without it the click below
    // would be ignored.
    h.quick_frames(FEEDBACK_DURATION - 1);
    h.settle();
    h.click(h.game->run_state().option_rects[static_cast<size_t>(h.wrong_index())]);
    h.frame();
    EXPECT_EQ(h.game->run_state().feedback_text, "괜찮습니다. 천천히 다시 떠올려 보세요.");
    EXPECT_EQ(h.game->run_state().feedback_color, COLORS.ERROR);
    EXPECT_EQ(h.game->run_state().total_score, 1);
    EXPECT_EQ(h.game->run_state().total_trials, 2);
}

// Leaves a game in the middle of a feedback and checks three things in turn: the row written, the
// menu left undisturbed by the old timer, and totals that are cleared by the next start and not by
// the return to the menu.
TEST(EngineFeedback, EscapeLeavesAtOnceAndANewGameStartsFresh) {
    EngineHarness h;
    h.start_and_pass_study();
    h.answer(true);
    h.key(SDLK_RETURN);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    EXPECT_EQ(h.game->run_state().feedback_timer, 0);
    EXPECT_TRUE(h.game->run_state().feedback_text.empty());
    auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][COL_STATUS], "stopped");
    // The first answer is right, the second takes whatever option has the focus, so only the sum
    // of right and wrong is known: 2. The answer whose feedback was cut off counts as well.
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]) + std::stoi(rows[0][COL_WRONG]), 2);
    // No advance follows the abandoned feedback.
    h.quick_frames(FEEDBACK_DURATION * 2);
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    // Totals survive the return to the menu until the next game starts.
    EXPECT_EQ(h.game->run_state().total_trials, 2);
    // No settle() is needed here: the menu has already stood for FEEDBACK_DURATION * 2 frames,
    // longer than the press guard lasts.
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_EQ(h.game->levels()->current_level, 0);
    EXPECT_EQ(h.game->run_state().total_score, 0);
    EXPECT_EQ(h.game->run_state().total_trials, 0);
    EXPECT_TRUE(h.game->run_state().session_active);
}

TEST(EngineInput, FirstOptionHasTheFocusAndArrowsMoveIt) {
    EngineHarness h;
    h.start_and_pass_study();
    EXPECT_EQ(h.game->run_state().keyboard_focus_index, 0);
    // Asked before the answer, because correct_index() speaks of the current trial and the next
    // one may have its correct option elsewhere.
    const bool first_is_correct = h.correct_index() == 0;
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->run_state().total_score, first_is_correct ? 1 : 0);
    h.quick_frames(FEEDBACK_DURATION - 1);
    h.settle();

    // The focus starts at 0, so as many Down presses as the correct option's index bring it there:
    // for index 2, two presses go 0, 1, 2. All of them are queued at once and handled within one
    // frame.
    const int target = h.correct_index();
    for (int i = 0; i < target; ++i) {
        h.key(SDLK_DOWN);
    }
    h.key(SDLK_LEFT);  // a single column: sideways keeps the focus
    h.frame();
    EXPECT_EQ(h.game->run_state().keyboard_focus_index, target);
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->run_state().total_score, (first_is_correct ? 1 : 0) + 1);
}

TEST(EngineInput, PressesBetweenButtonsOrOnTheBoardCountNothing) {
    EngineHarness h;
    h.start_and_pass_study();
    const Rect first = h.game->run_state().option_rects[0];
    const Rect second = h.game->run_state().option_rects[1];
    // Option rectangles include their top and left edges and exclude the bottom one: bottom() is
    // the first row below the button. The points are that row, the middle of the gap to the next
    // button, the board, and the column just left of the button.
    const Point gaps[] = {
        {first.centerx(), first.bottom()},  // bottom edge is outside
        {first.centerx(), (first.bottom() + second.top()) / 2},
        {h.game->run_state().board_rect.centerx(), h.game->run_state().board_rect.centery()},
        {first.left() - 1, first.centery()},
    };
    for (const Point& p : gaps) {
        h.click(p.x, p.y);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    }
    EXPECT_EQ(h.game->run_state().total_trials, 0);
    h.click(second.left(), second.top());  // top-left corner pixel is inside
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK);
    EXPECT_EQ(h.game->run_state().total_trials, 1);
}

// Space both starts the game and closes the study screen. One press must do only the first, or the
// player would never see what is to be learnt; and the second press, which closes the study
// screen, must not also answer the first trial.
TEST(EngineInput, SingleSpaceOnTheStudyScreenDoesNotAnswer) {
    EngineHarness h;
    h.key(SDLK_SPACE);
    h.frame();
    ASSERT_TRUE(h.game->level_study_active());
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_FALSE(h.game->level_study_active());
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->run_state().total_trials, 0);
}

TEST(EngineInput, HeldKeyAnswersOnce) {
    EngineHarness h;
    h.start_and_pass_study();
    h.key(SDLK_RETURN);
    for (int i = 0; i < 5; ++i) {
        // The second argument marks the event as a key repeat. These five arrive in the same frame
        // as the real press, so the engine must tell them apart by that mark, not by the frame
        // they come in.
        h.key(SDLK_RETURN, true);
    }
    h.frame();
    // The key stays down through the feedback and into the next trial.
    for (int i = 0; i < FEEDBACK_DURATION + 10; ++i) {
        // The loop runs FEEDBACK_DURATION + 10, or 82, frames. The feedback takes 71 of them, so
        // the key is still held for some frames after the second trial has appeared, and the total
        // must stay at 1.
        h.key(SDLK_RETURN, true);
        h.frame();
    }
    EXPECT_EQ(h.game->run_state().total_trials, 1);
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->levels()->current_trial_index, 1);
}

TEST(EngineInput, TouchWithItsSyntheticMousePressCountsOnce) {
    EngineHarness h;
    // SDL reports one touch as a finger event and a mouse press from SDL_TOUCH_MOUSEID.
    h.finger(0.5f, 0.5f);
    // The touch id is how the engine can tell this press from a real mouse press. Were both
    // counted, the pair would start the game and then act again on the study screen, or answer
    // twice on a trial.
    h.click(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_TRUE(h.game->level_study_active()) << "the study screen must not be skipped";

    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    const Rect target = h.game->run_state().option_rects[static_cast<size_t>(h.correct_index())];
    // Finger events carry their position as a fraction of the window, 0 to 1. Dividing by the
    // frame's size is enough here because the window has the same size as the frame;
    // EngineWindow's tests cover the case where it has not.
    h.finger(static_cast<float>(target.centerx()) / static_cast<float>(SCREEN_WIDTH),
             static_cast<float>(target.centery()) / static_cast<float>(SCREEN_HEIGHT));
    h.click(target.centerx(), target.centery(), SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    h.frame();
    EXPECT_EQ(h.game->run_state().total_trials, 1);
    EXPECT_EQ(h.game->run_state().total_score, 1);
}

TEST(EngineInput, GuideScrollStaysWithinTheTextAndIsKeptAcrossVisits) {
    // A small window, where the guide is several screens long.
    EngineHarness h(784, 560);
    h.key(SDLK_i);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::LICENSE);
    const int end = h.game->license_max_scroll();
    ASSERT_GT(end, 5) << "the guide is longer than one screen";
    h.wheel(-3);  // toward the user
    h.frame();
    EXPECT_EQ(h.game->run_state().license_scroll_offset, 3);
    h.wheel(5);
    h.frame();
    EXPECT_EQ(h.game->run_state().license_scroll_offset, 0);
    h.wheel(-4);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.key(SDLK_i);
    h.frame();
    EXPECT_EQ(h.game->run_state().license_scroll_offset, 4);
    // Extreme wheel amounts stop at the end of the text.
    h.wheel(INT_MIN + 1);
    h.frame();
    // INT_MIN + 1 is the lowest amount whose negation still fits in an int; adding that to a
    // positive offset does not fit any more. Both turns must end exactly at the last offset, the
    // second one starting from there.
    h.wheel(INT_MIN + 1);
    h.frame();
    EXPECT_EQ(h.game->run_state().license_scroll_offset, end);
    h.wheel(INT_MAX);
    h.frame();
    EXPECT_EQ(h.game->run_state().license_scroll_offset, 0);
}

TEST(EngineInput, GuideKeysScrollAsTheWheelDoes) {
    // A first guide of the same size supplies the limits the table is built from, since the last
    // offset and the lines per page depend on the window's size. The cases must use 784 x 560 as
    // well, or their expected values would not fit.
    EngineHarness probe(784, 560);
    const int end = probe.game->license_max_scroll();
    // A page step is one line less than the lines on show, so the last line read stays visible as
    // the first one after Page Down.
    const int page = probe.game->renderer().license_visible_lines() - 1;
    ASSERT_GT(page, 1);
    // Makes room for the table: page + 1 has to be a valid starting offset, and a Page Down from 0
    // must land on page itself, not be cut short by the end.
    ASSERT_GT(end, page + 1);
    struct Case {
        const char* name;
        int start;
        SDL_Keycode key;
        int expected;
    };
    const Case cases[] = {
        {"down", 0, SDLK_DOWN, 1},
        {"up", 2, SDLK_UP, 1},
        {"up at the top", 0, SDLK_UP, 0},
        {"down at the end", end, SDLK_DOWN, end},
        {"page down", 0, SDLK_PAGEDOWN, page},
        {"page up", page + 1, SDLK_PAGEUP, 1},
        {"page up near the top", 1, SDLK_PAGEUP, 0},
        {"page down near the end", end - 1, SDLK_PAGEDOWN, end},
        {"home", end, SDLK_HOME, 0},
        {"end", 0, SDLK_END, end},
        {"left does nothing", 2, SDLK_LEFT, 2},
        {"right does nothing", 2, SDLK_RIGHT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(784, 560);
        h.key(SDLK_i);
        h.frame();
        // Sets the starting offset directly, past the engine's own limits. Each start in the table
        // lies between 0 and end, so the case tests the key alone.
        EngineSeam::run(*h.game).license_scroll_offset = c.start;
        h.key(c.key);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::LICENSE);
        EXPECT_EQ(h.game->run_state().license_scroll_offset, c.expected);
    }
    // Outside the guide these keys do nothing.
    EngineHarness menu;
    menu.key(SDLK_END);
    menu.key(SDLK_PAGEDOWN);
    menu.frame();
    EXPECT_EQ(menu.game->run_state().state, GameState::MENU);
    EXPECT_EQ(menu.game->run_state().license_scroll_offset, 0);
}

TEST(EngineInput, GuideAtItsEndShowsItsLastLineLowInTheBand) {
    // Drawn for real: scrolled to the end, the text runs down to near the
    // bottom of its band instead of leaving it blank.
    for (const auto& [w, hh] : {std::pair{1440, 900}, std::pair{1306, 720}, std::pair{784, 560}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hh));
        EngineHarness h(w, hh);
        h.key(SDLK_i);
        h.frame();
        h.key(SDLK_END);
        h.frame();
        ASSERT_GT(h.game->run_state().license_scroll_offset, 0);
        SDL_Surface* s = EngineSeam::frame(*h.game);
        const Uint32 background =
            SDL_MapRGB(s->format, COLORS.BACKGROUND.r, COLORS.BACKGROUND.g, COLORS.BACKGROUND.b);
        // Positions come from the small text's line height. With a line of 30 in a frame 900 high,
        // the band ends at 900 - 60 - 20 = 820 and the footer starts at 900 - 15 - 16 - 15 = 854;
        // the search then stops at row 851 and the last ink must lie below row 790.
        const int small = h.game->renderer().small_line;
        const int band_bottom = SCREEN_HEIGHT - 2 * small - 20;
        // The footer's row starts below the last line's; look above it.
        const int footer_top = SCREEN_HEIGHT - small / 2 - 16 - small / 2;
        int last_ink_row = -1;
        SDL_LockSurface(s);
        for (int y = 0; y < footer_top - 2; ++y) {
            // pitch is the length of a row in bytes and may be more than the width times four, so
            // the row is found by byte offset first and only then read as 32-bit pixels.
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                // The top byte is left out of the comparison, since it holds no colour here and
                // may differ between a filled and a drawn pixel. One pixel that is not background
                // is enough for the row to count; as the rows are read downwards, the last such
                // row remains.
                if ((row[x] & 0xFFFFFF) != (background & 0xFFFFFF)) {
                    last_ink_row = y;
                    break;
                }
            }
        }
        SDL_UnlockSurface(s);
        EXPECT_GT(last_ink_row, band_bottom - small) << "the band ends in text, not blank space";
    }
}

TEST(EngineInput, TheLastOptionIsOnScreenAndTakesAPress) {
    // The smallest window of the old size rule, and the one of a 1366 x 768 desktop.
    for (const auto& [w, hh] : {std::pair{1440, 740}, std::pair{1306, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hh));
        EngineHarness h(w, hh);
        h.start_and_pass_study();
        ASSERT_EQ(h.game->run_state().option_rects.size(), 4u);
        // The lowest of the four options must end at least 12 rows above the bottom of the frame.
        // A layout that only just fits would pass the press below and still fail here.
        EXPECT_LE(h.game->run_state().option_rects[3].bottom() + 12, SCREEN_HEIGHT);
        h.click(h.game->run_state().option_rects[3]);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        EXPECT_EQ(h.game->run_state().total_trials, 1);
        EXPECT_EQ(h.game->run_state().total_score, h.correct_index() == 3 ? 1 : 0);
        // Down, Down, Down and Return reach it too.
        h.quick_frames(FEEDBACK_DURATION);
        h.settle();
        // Four presses for three steps: the focus goes 0, 1, 2, 3 and the fourth must leave it at
        // 3 instead of going round to the first option.
        for (int i = 0; i < 4; ++i) {
            h.key(SDLK_DOWN);  // the last option keeps the focus
        }
        h.frame();
        EXPECT_EQ(h.game->run_state().keyboard_focus_index, 3);
        h.key(SDLK_RETURN);
        h.frame();
        EXPECT_EQ(h.game->run_state().total_trials, 2);
    }
}

// ---- Press guard -----------------------------------------------------------

enum class NewScreen {
    Study,
    FirstTrial,
    NextTrial,
    LevelComplete,
    GameComplete,
    MenuAfterPlay,
    Guide
};

const char* new_screen_name(NewScreen s) {
    switch (s) {
        case NewScreen::Study:
            return "study";
        case NewScreen::FirstTrial:
            return "first trial";
        case NewScreen::NextTrial:
            return "next trial";
        case NewScreen::LevelComplete:
            return "level complete";
        case NewScreen::GameComplete:
            return "game complete";
        case NewScreen::MenuAfterPlay:
            return "menu after play";
        case NewScreen::Guide:
            return "guide";
    }
    return "?";
}

// Brings the game to the frame in which `screen` first appears, and no further.
void reach_new_screen(EngineHarness& h, NewScreen screen) {
    // Expects a new harness on the menu. Unlike reach(), no case settles at its end: the caller
    // counts frames from the moment the screen appeared, and settling here would let the press
    // guard run out before the test begins.
    switch (screen) {
        case NewScreen::Study:
            h.key(SDLK_RETURN);
            h.frame();
            break;
        case NewScreen::FirstTrial:
            h.key(SDLK_RETURN);
            h.frame();
            h.settle();
            h.key(SDLK_SPACE);
            h.frame();
            break;
        case NewScreen::NextTrial:
            h.start_and_pass_study();
            // Either answer leads to the next trial, so the first option is taken without asking
            // whether it is right.
            h.click(h.game->run_state().option_rects[0]);
            h.frame();
            h.quick_frames(FEEDBACK_DURATION - 1);  // the advance comes in the last of these
            break;
        case NewScreen::LevelComplete:
        case NewScreen::GameComplete: {
            h.start_and_pass_study();
            if (screen == NewScreen::GameComplete) {
                // Jumps to the last level instead of playing all those before it. The session was
                // started just above, so the end of this level is the end of a running game. The
                // jump shows the level's study screen, which has to be passed as usual.
                EngineSeam::start_level(*h.game, TOTAL_LEVELS - 1);
                h.settle();
                h.key(SDLK_SPACE);
                h.frame();
                h.settle();
            }
            // Read after the jump, because the list belongs to the level now being played.
            const int trials = static_cast<int>(h.game->levels()->trials.size());
            // Stops one trial short. The last one is answered by hand below, so that the frames
            // can be counted to the very one in which the closing screen appears.
            for (int i = 0; i + 1 < trials; ++i) {
                h.answer(true);
            }
            h.click(h.game->run_state().option_rects[static_cast<size_t>(h.correct_index())]);
            h.frame();
            h.quick_frames(FEEDBACK_DURATION - 1);
            break;
        }
        case NewScreen::MenuAfterPlay:
            h.start_and_pass_study();
            h.key(SDLK_ESCAPE);
            h.frame();
            break;
        case NewScreen::Guide:
            h.key(SDLK_i);
            h.frame();
            break;
    }
}

enum class PressKind { Return, Space, Click, Finger };

void press(EngineHarness& h, PressKind kind) {
    // On a trial the pointer lands on the first option; elsewhere anywhere counts.
    const Rect target =
        h.game->run_state().state == GameState::PLAYING && !h.game->level_study_active()
            ? h.game->run_state().option_rects.at(0)
            : Rect{SCREEN_WIDTH / 2 - 1, SCREEN_HEIGHT - 4, 2, 2};
    switch (kind) {
        case PressKind::Return:
            h.key(SDLK_RETURN);
            break;
        case PressKind::Space:
            h.key(SDLK_SPACE);
            break;
        case PressKind::Click:
            h.click(target);
            break;
        case PressKind::Finger:
            // Aims at the middle of the pixel. With centerx 720 in a frame 1440 wide, 720.5 / 1440
            // scales back to about 720.5, so a small float error cannot push it into the
            // neighbouring pixel as it could at exactly 720.
            h.finger(
                (static_cast<float>(target.centerx()) + 0.5f) / static_cast<float>(SCREEN_WIDTH),
                (static_cast<float>(target.centery()) + 0.5f) / static_cast<float>(SCREEN_HEIGHT));
            break;
    }
}

// What a press may change, taken before and after it. On each screen of this test a press that
// counts changes at least one of these fields: it opens or leaves a screen, or it answers a trial.
// Scroll offset and focus are not included.
struct Seen {
    GameState state;
    bool study;
    int trials;
    int level;
    friend bool operator==(const Seen&, const Seen&) = default;
};
Seen seen(const EngineHarness& h) {
    return {h.game->run_state().state, h.game->level_study_active(),
            h.game->run_state().total_trials, h.game->levels()->current_level};
}

// Tries each kind of press on each new screen, once 12 and once 36 frames after the screen
// appeared. At 60 frames a second that is 0.2 s, within the guard, and 0.6 s, after it. Each of
// the 56 combinations gets its own game.
TEST(EnginePressGuard, APressMeantForTheLastScreenDoesNotActOnTheNext) {
    const NewScreen screens[] = {NewScreen::Study,        NewScreen::FirstTrial,
                                 NewScreen::NextTrial,    NewScreen::LevelComplete,
                                 NewScreen::GameComplete, NewScreen::MenuAfterPlay,
                                 NewScreen::Guide};
    const PressKind presses[] = {PressKind::Return, PressKind::Space, PressKind::Click,
                                 PressKind::Finger};
    // Frames after the one the screen appeared in: 0.2 s and 0.6 s.
    struct Timing {
        int frames;
        bool honoured;
    };
    const Timing timings[] = {{12, false}, {36, true}};
    for (NewScreen screen : screens) {
        for (PressKind kind : presses) {
            // Space and Return do not leave the guide at any time.
            const bool acts = !(screen == NewScreen::Guide &&
                                (kind == PressKind::Return || kind == PressKind::Space));
            for (const Timing& t : timings) {
                SCOPED_TRACE(std::string(new_screen_name(screen)) + " press " +
                             std::to_string(static_cast<int>(kind)) + " after " +
                             std::to_string(t.frames) + " frames");
                EngineHarness h;
                reach_new_screen(h, screen);
                const Seen before = seen(h);
                // One frame less than the timing says, because the frame that takes the press is
                // the last one counted: 11 waiting frames and then the press in the 12th.
                h.quick_frames(t.frames - 1);
                // Without a press nothing may have moved by now. Only then can the comparison
                // after the press put a change down to the press itself.
                ASSERT_EQ(seen(h), before) << "the screen stands by itself";
                press(h, kind);
                h.frame();
                if (t.honoured && acts) {
                    EXPECT_NE(seen(h), before) << "a press after 0.5 s counts";
                } else {
                    EXPECT_EQ(seen(h), before) << "a press within 0.5 s is ignored";
                }
            }
        }
    }
}

TEST(EnginePressGuard, DoubleClickOnTheMenuShowsTheFact) {
    // Two presses 0.2 s apart and two in the very same frame.
    for (int apart : {12, 0}) {
        SCOPED_TRACE(apart);
        EngineHarness h;
        h.click(100, 100);
        // For 12 the second click comes in the 12th frame after the first was taken: one frame
        // takes the click, 11 pass. For 0 both clicks wait in the queue for the same frame, so the
        // guard has to start between two events, not only between two frames.
        if (apart > 0) {
            h.frame();
            h.quick_frames(apart - 1);
        }
        h.click(100, 100);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
        EXPECT_TRUE(h.game->level_study_active()) << "the fact stays on screen";
    }
}

TEST(EnginePressGuard, EscapeAndArrowsAreNotHeldBack) {
    EngineHarness h;
    reach_new_screen(h, NewScreen::FirstTrial);
    h.key(SDLK_DOWN);
    h.frame();
    EXPECT_EQ(h.game->run_state().keyboard_focus_index, 1);
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    h.key(SDLK_i);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::LICENSE);
}

// The level's summary counts only its own trials while the run totals go on. The first level gives
// 4 of 6 and the second 6 of 6, so the summary says 6 / 6 when the totals are 10 of 12.
TEST(EngineLevels, LevelCompleteShowsTheLevelsOwnScore) {
    EngineHarness h;
    h.start_and_pass_study();
    // Level 1 has six trials: four right, two wrong.
    const bool pattern[] = {true, false, true, true, false, true};
    for (bool right : pattern) {
        h.answer(right);
    }
    ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(h.game->run_state().summary_lines, (Lines{"이번 단계 점수 4 / 6"}));
    h.next_level();
    h.play_level(true);
    ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(h.game->run_state().summary_lines, (Lines{"이번 단계 점수 6 / 6"}));
    EXPECT_EQ(h.game->run_state().total_score, 10);
    EXPECT_EQ(h.game->run_state().total_trials, 12);
    EXPECT_TRUE(h.rows().empty()) << "the session carries on across levels";
}

TEST(EngineRun, AWholeCorrectRunEndsOn240Of240WithOneCompletedRow) {
    EngineHarness h;
    Lines shown;
    RendererReplacements capture;
    // Takes the place of the drawing of the end screen and keeps the lines the engine handed over,
    // so the test reads the text without looking at pixels. shown stays empty until the engine
    // draws that screen.
    capture.draw_game_complete = [&](const Lines& lines) { shown = lines; };
    h.game->renderer().replace(capture);

    h.start_and_pass_study();
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        h.play_level(true);
        // The last level has no level-complete screen: its last feedback leads straight to
        // GAME_COMPLETE, so next_level() must not be called after it.
        if (level + 1 < TOTAL_LEVELS) {
            ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE)
                << "level " << level + 1;
            h.next_level();
        }
    }
    ASSERT_EQ(h.game->run_state().state, GameState::GAME_COMPLETE);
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
    EXPECT_EQ(h.game->run_state().state, GameState::GAME_COMPLETE);
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    // The row was written when the run was completed. Going back to the menu and closing the
    // window must not add a second, "stopped" one for the same session.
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
        const int trials = static_cast<int>(h.game->levels()->trials.size());
        for (int t = 0; t < trials; ++t) {
            // Each third answer is wrong, starting with the first: answers 0, 3, 6 and so on. Of
            // 240 answers 80 are wrong and 160 right, and as the count runs on across levels, the
            // pattern does not start again with each of them.
            const bool correct = (given % 3) != 0;
            h.answer(correct);
            ++given;
            right += correct ? 1 : 0;
        }
        if (level + 1 < TOTAL_LEVELS) {
            h.next_level();
        }
    }
    ASSERT_EQ(h.game->run_state().state, GameState::GAME_COMPLETE);
    auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(given, 240);
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]) + std::stoi(rows[0][COL_WRONG]), 240);
    EXPECT_EQ(std::stoi(rows[0][COL_CORRECT]), right);
    // The score is the number of right answers, with no bonus and no deduction for wrong ones.
    EXPECT_EQ(rows[0][COL_SCORE], rows[0][COL_CORRECT]);
}

// Nothing outside the engine can replace what it owns: a member made public
// again stops this file from compiling.
template <typename G>
concept OpenWindow = requires(G& g) {
    // In a constraint, a member that may not be accessed makes the requirement false instead of
    // being an error. A name that does not exist makes it false too, so a member that is renamed
    // needs its concept changed with it, or the check would no longer look at anything.
    g.window;
};
template <typename G>
concept OpenScreenSurface = requires(G& g) {
    g.screen_surface;
};
template <typename G>
concept OpenScreen = requires(G& g) {
    g.screen;
};
template <typename G>
concept OpenClock = requires(G& g) {
    g.clock;
};
template <typename G>
concept OpenParams = requires(G& g) {
    g.params;
};
template <typename G>
concept OpenOptions = requires(G& g) {
    g.options;
};
static_assert(!OpenWindow<ChoiceGame> && !OpenScreenSurface<ChoiceGame> &&
              !OpenScreen<ChoiceGame> && !OpenClock<ChoiceGame> && !OpenParams<ChoiceGame> &&
              !OpenOptions<ChoiceGame>);
// The same test sees a member that is public.
struct WithPublicWindow {
    int window = 0;
};
// Guards the check above against passing for the wrong reason: the concept has to be true for a
// type whose member of that name can be reached.
static_assert(OpenWindow<WithPublicWindow>);

TEST(EngineConstruction, WindowCarriesTheCaptionAndTheMeasuredSize) {
    EngineHarness h(1100, 740);
    EXPECT_STREQ(SDL_GetWindowTitle(h.game->sdl_window()), "휘로담");
    int w = 0;
    int hh = 0;
    SDL_GetWindowSize(h.game->sdl_window(), &w, &hh);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(hh, 740);
    // The surface the game draws on starts out with the window's size, so at the start one frame
    // pixel is one window pixel.
    EXPECT_EQ(EngineSeam::frame(*h.game)->w, 1100);
    EXPECT_EQ(EngineSeam::frame(*h.game)->h, 740);
    EXPECT_TRUE(SDL_GetWindowFlags(h.game->sdl_window()) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(h.game->session_log().game_key, "velnor_33_spaced_retrieval");
    EXPECT_EQ(h.game->game_params().OPTION_COLUMNS, 1);
}

TEST(EngineConstruction, BaseEngineKeepsItsOwnParameters) {
    // The engine is built here without the harness, so the display size has to be set first; the
    // layout and the window are measured from it.
    init_display_constants(1440, 900);
    // Declared before the engine and therefore destroyed after it, so the log directory is still
    // there while the engine shuts down.
    TempDir logs;
    EngineOptions options;
    options.log_dir = logs.path();
    ChoiceGame engine(GameParams{}, options);
    EXPECT_STREQ(SDL_GetWindowTitle(engine.sdl_window()), "인지 훈련");
    EXPECT_EQ(engine.session_log().game_key, "choice_game");
}

// Replaces the renderer's calls with ones that write down what they were given, then walks from
// the menu to the first answer. A text the engine drew in some other way would be missing from the
// list.
TEST(EngineDrawing, EveryCallGoesThroughTheRenderer) {
    EngineHarness h;
    std::vector<std::string> calls;
    RendererReplacements r;
    r.draw_menu = [&] { calls.push_back("menu"); };
    r.draw_top_bar = [&](const Lines& left, const std::optional<std::string>& center,
                         const std::optional<Lines>& right) {
        // Joins a bar into one line: the left lines, the centre text or "-" if there is none, then
        // the right lines. The trial's bar has two lines on the left, so it reads level, trial
        // number, prompt, score.
        std::string s = "bar";
        for (const auto& l : left) s += "|" + l;
        s += "|" + center.value_or("-");
        for (const auto& l : right.value_or(Lines{})) s += "|" + l;
        calls.push_back(s);
    };
    r.draw_feedback = [&](const std::string& text, Color) { calls.push_back("toast|" + text); };
    r.draw_license = [&](int offset) { calls.push_back("license|" + std::to_string(offset)); };
    h.game->renderer().replace(r);

    h.frame();
    h.key(SDLK_i);
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    h.key(SDLK_RETURN);
    h.frame();
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    // Asked before Return takes the first option, because both the score in the last bar and the
    // toast's text depend on it.
    const bool correct = h.correct_index() == 0;
    h.key(SDLK_RETURN);
    h.frame();
    // Compared as a whole, so the order and the number of calls count as well. A screen that
    // stands still may not appear twice, the score in the bar is already the new one when the
    // toast shows, and the toast is drawn after the bar.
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

namespace hwirodam::test {
namespace {

// ---- A window of another size ----------------------------------------------

// Resizes the window as a window manager would and lets the game see it.
void resize_window(EngineHarness& h, int w, int hh) {
    SDL_SetWindowSize(h.game->sdl_window(), w, hh);
    h.frame();
}

// The layout stays that of the 1440 x 900 frame while the window changes, so a press must be
// carried back from window to frame coordinates. Touching each of the four options once shows that
// an error in scale or offset would pick a neighbour or nothing.
TEST(EngineWindow, ATouchLandsOnTheOptionDrawnThereAtEveryWindowSize) {
    struct Size {
        int w, h;
    };
    // Larger and smaller, wider and taller than the 1440 x 900 frame; the
    // smallest is the least the window may be made.
    const Size sizes[] = {{1440, 900}, {1920, 1080}, {2000, 900}, {1440, 1400},
                          {896, 560},  {1000, 900},  {1904, 1040}};
    for (const Size& size : sizes) {
        for (bool finger : {true, false}) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) +
                         (finger ? " finger" : " mouse"));
            EngineHarness h;
            h.start_and_pass_study();
            resize_window(h, size.w, size.h);
            int ww = 0;
            int wh = 0;
            SDL_GetWindowSize(h.game->sdl_window(), &ww, &wh);
            // The size is read back and checked, since a window system may refuse a size. The
            // positions below are worked out from size.w and size.h and would be wrong in a window
            // of another size.
            ASSERT_EQ(ww, size.w);
            ASSERT_EQ(wh, size.h);
            // One option per trial, each touched where it is drawn in the window.
            for (int option = 0; option < 4; ++option) {
                SCOPED_TRACE("option " + std::to_string(option));
                const FrameViewport v = h.game->viewport();
                const Rect r = h.game->run_state().option_rects[static_cast<size_t>(option)];
                // From frame to window: scale, then add the frame's offset. At 1920 x 1080 the
                // scale is 1.2, the frame is 1728 wide and starts at x 96, so column 720 is
                // touched at 96 + 720.5 * 1.2 = 960.6. The half aims at the pixel's middle.
                const double x = v.frame.x + (r.centerx() + 0.5) * v.frame.w / SCREEN_WIDTH;
                const double y = v.frame.y + (r.centery() + 0.5) * v.frame.h / SCREEN_HEIGHT;
                if (finger) {
                    h.finger(static_cast<float>(x / size.w), static_cast<float>(y / size.h));
                } else {
                    h.click(static_cast<int>(x), static_cast<int>(y));
                }
                // Both values are taken before the frame that handles the press, so that the
                // difference is this answer's alone.
                const bool right = option == h.correct_index();
                const int score_before = h.game->run_state().total_score;
                h.frame();
                ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);
                EXPECT_EQ(h.game->run_state().total_score - score_before, right ? 1 : 0)
                    << "the answer taken is the option touched";
                h.quick_frames(FEEDBACK_DURATION);
                h.settle();
            }
            EXPECT_EQ(h.game->run_state().total_trials, 4);
        }
    }
}

TEST(EngineWindow, TheFrameFillsTheWindowWithBandsInTheBackgroundColour) {
    EngineHarness h;
    h.start_and_pass_study();
    resize_window(h, 1920, 900);  // wider: bands left and right
    SDL_Surface* window = SDL_GetWindowSurface(h.game->sdl_window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->w, 1920);
    const FrameViewport v = h.game->viewport();
    // The height allows a scale of 900 / 900 = 1 and the width 1920 / 1440 = 1.33; the smaller one
    // counts. The frame keeps its 1440 columns and the 480 left over are split into two bands of
    // 240.
    EXPECT_EQ(v.frame, (Rect{240, 0, 1440, 900}));
    resize_window(h, 2880, 1900);  // twice as large, taller: bands above and below
    // SDL's window surface is no longer valid once the window has been resized, so it has to be
    // fetched again before its pixels are read.
    window = SDL_GetWindowSurface(h.game->sdl_window());
    ASSERT_NE(window, nullptr);
    const FrameViewport big = h.game->viewport();
    // The width allows a scale of 2 and the height 2.11, so the frame becomes 2880 x 1800 and the
    // 100 rows left over make bands of 50 above and below.
    EXPECT_EQ(big.frame, (Rect{0, 50, 2880, 1800}));
    const auto pixel = [&](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        SDL_LockSurface(window);
        const Uint32 p = *reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(window->pixels) +
            static_cast<std::ptrdiff_t>(y) * window->pitch + static_cast<std::ptrdiff_t>(x) * 4);
        SDL_UnlockSurface(window);
        SDL_GetRGB(p, window->format, &r, &g, &b);
        return Color{r, g, b};
    };
    EXPECT_EQ(pixel(10, 10), COLORS.BACKGROUND) << "band above";
    EXPECT_EQ(pixel(1440, 1890), COLORS.BACKGROUND) << "band below";
    // Inside a scaled option button: its white fill, twice as far from the corner.
    const Rect r = h.game->run_state().option_rects[1];
    // With scale 2 and the band of 50 above, frame pixel (x, y) is shown at (2x, 50 + 2y). This
    // one lies 40 columns and 10 rows inside the button.
    EXPECT_EQ(pixel(2 * (r.x + 40), 50 + 2 * (r.y + 10)), COLORS.WHITE);
    // Outside the button's left edge: the background, scaled the same way.
    EXPECT_EQ(pixel(2 * (r.x - 20), 50 + 2 * r.centery()), COLORS.BACKGROUND);
}

TEST(EngineWindow, F11ShowsTheWholeGameFullScreenAndBack) {
    EngineHarness h;
    h.start_and_pass_study();
    h.key(SDLK_F11);
    h.frame();
    EXPECT_TRUE(SDL_GetWindowFlags(h.game->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING) << "the game itself is untouched";
    // A press on the last option as drawn full screen still chooses it.
    const FrameViewport v = h.game->viewport();
    // Position and scale are asked for after F11 has been handled, as the window may have another
    // size by now. Changing to full screen is not a new screen of the game, so the press counts
    // without waiting.
    const Rect r = h.game->run_state().option_rects[3];
    h.click(v.frame.x + r.centerx() * v.frame.w / SCREEN_WIDTH,
            v.frame.y + r.centery() * v.frame.h / SCREEN_HEIGHT);
    h.frame();
    EXPECT_EQ(h.game->run_state().total_score, h.correct_index() == 3 ? 1 : 0);
    EXPECT_EQ(h.game->run_state().total_trials, 1);
    h.key(SDLK_F11);
    h.frame();
    // SDL_WINDOW_FULLSCREEN_DESKTOP covers more than one bit and includes SDL_WINDOW_FULLSCREEN,
    // so a result of zero means the window is in neither kind of full screen.
    EXPECT_FALSE(SDL_GetWindowFlags(h.game->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// ---- Drawing only what changed ---------------------------------------------

// The window's pixels as presented, row by row.
std::vector<Uint32> window_pixels(Game& game) {
    SDL_Surface* s = SDL_GetWindowSurface(game.sdl_window());
    std::vector<Uint32> out;
    if (s == nullptr) {
        // Records a failure but lets the caller go on. Two empty lists would compare as equal, so
        // the missing surface has to be reported here.
        ADD_FAILURE() << "no window surface";
        return out;
    }
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        // Copies the visible width only and leaves out the padding a row may have at its end,
        // whose bytes mean nothing and could differ between two copies.
        out.insert(out.end(), row, row + s->w);
    }
    SDL_UnlockSurface(s);
    return out;
}

// The window shows what drawing the whole frame anew and presenting it
// would show at this moment.
void expect_presented_is_current(EngineHarness& h) {
    // The copy must come first, since the redraw below writes over the window. The callers compare
    // frames_presented() across this check, so they rely on a direct _present() not being counted
    // as a frame of the game.
    const std::vector<Uint32> shown = window_pixels(*h.game);
    h.game->draw();
    h.game->_present();
    const std::vector<Uint32> redrawn = window_pixels(*h.game);
    ASSERT_EQ(shown.size(), redrawn.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        differing += shown[i] != redrawn[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "pixels the presented frame has wrong";
}

void push_window_event(EngineHarness& h, Uint8 which) {
    // Sends the notice alone; the window itself is not hidden, moved or resized. SDL_PushEvent
    // returns a negative number if the event could not be queued, and that would make a test of a
    // still screen pass without any input.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(h.game->sdl_window());
    e.window.event = which;
    ASSERT_GE(SDL_PushEvent(&e), 0);
}

enum class StillScene {
    Menu,
    Settings,
    Study,
    Answering,
    FocusMoved,
    Feedback,
    LevelComplete,
    License,
    Caregiver,
    CaregiverForm,
    CaregiverMain,
    CaregiverSettings,
    Records,
};

// A text as the input method hands it over, composed or committed.
void push_text(Uint32 type, const char* text) {
    SDL_Event e{};
    e.type = type;
    // The two kinds of event use different parts of the SDL_Event union, each with a text field of
    // fixed size. snprintf cuts a longer text and always ends it with a zero.
    if (type == SDL_TEXTINPUT) {
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    } else {
        std::snprintf(e.edit.text, sizeof e.edit.text, "%s", text);
    }
    SDL_PushEvent(&e);
}

// Like reach(), this starts from the menu of a new harness. Settling is left to the caller,
// because the feedback scene must not lose frames of its timer. An ASSERT in here ends only this
// function; the test goes on, already marked as failed.
void reach_still(EngineHarness& h, StillScene scene) {
    switch (scene) {
        case StillScene::Menu:
            reach(h, Scene::Menu);
            break;
        case StillScene::Settings:
            h.key(SDLK_s);
            h.frame();
            break;
        case StillScene::Study:
            reach(h, Scene::Study);
            break;
        case StillScene::Answering:
            reach(h, Scene::Answering);
            break;
        case StillScene::FocusMoved:
            reach(h, Scene::Answering);
            h.key(SDLK_DOWN);
            h.frame();
            break;
        case StillScene::Feedback:
            reach(h, Scene::Feedback);
            break;
        case StillScene::LevelComplete:
            reach(h, Scene::LevelComplete);
            break;
        case StillScene::License:
            reach(h, Scene::License);
            break;
        case StillScene::Caregiver:
            h.key(SDLK_g);
            h.frame();
            break;
        case StillScene::CaregiverForm:
            h.key(SDLK_g);
            h.frame();
            // The number chosen, then the first row and the first template.
            for (int twice = 0; twice < 2; ++twice) {
                // The same four digits are given in both rounds, each confirmed with Return after
                // the press guard has passed. That leads to the area's main screen, as
                // CaregiverMain below checks; two more presses of Return go from there to the
                // form.
                for (SDL_Keycode k : {SDLK_1, SDLK_2, SDLK_3, SDLK_4}) h.key(k);
                h.settle();
                h.key(SDLK_RETURN);
                h.frame();
            }
            for (int row = 0; row < 2; ++row) {
                h.settle();
                h.key(SDLK_RETURN);
                h.frame();
            }
            ASSERT_EQ(h.game->caregiver_area()->screen(), CaregiverArea::Screen::FORM);
            break;
        case StillScene::CaregiverMain:
            h.key(SDLK_g);
            h.frame();
            for (int twice = 0; twice < 2; ++twice) {
                for (SDL_Keycode k : {SDLK_1, SDLK_2, SDLK_3, SDLK_4}) h.key(k);
                h.settle();
                h.key(SDLK_RETURN);
                h.frame();
            }
            ASSERT_EQ(h.game->caregiver_area()->screen(), CaregiverArea::Screen::MAIN);
            break;
        case StillScene::CaregiverSettings:
            open_area_row(h, AreaAction::METHOD_SETTINGS);
            h.frame();
            ASSERT_NE(h.game->top_screen<SettingsScreen>(), nullptr);
            break;
        case StillScene::Records:
            open_records_through_area(h);
            h.frame();
            break;
    }
}

struct ChangeCase {
    const char* name;
    StillScene scene;
    // Queues the input and steps no frame. The test counts the frames itself, and one stepped in
    // here would present the change before it is looked for.
    std::function<void(EngineHarness&)> change;
    // Frames the change takes to show: one for an input, the rest of the
    // feedback for the timer's expiry.
    int frames = 1;
};

// Lets a screen stand, makes one change and expects exactly one new frame, at once and equal to a
// full redraw. A value that is drawn but not noticed as changed fails here, either as a missing
// frame or as wrong pixels.
TEST(EngineStillScreen, EachChangeOnEachScreenIsDrawnAndPresentedAtOnce) {
    const auto key = [](SDL_Keycode k) { return [k](EngineHarness& h) { h.key(k); }; };
    const auto window_event = [](Uint8 which) {
        return [which](EngineHarness& h) { push_window_event(h, which); };
    };
    const auto resize = [](EngineHarness& h) {
        // Does not step a frame, unlike resize_window(): the frame in which the new size shows is
        // the one the test counts.
        SDL_SetWindowSize(h.game->sdl_window(), 1920, 1080);
    };
    const auto click_anywhere = [](EngineHarness& h) { h.click(5, SCREEN_HEIGHT - 5); };
    const auto click_option = [](int i) {
        return [i](EngineHarness& h) {
            h.click(h.game->run_state().option_rects.at(static_cast<size_t>(i)));
        };
    };
    // From the answer's frame, the feedback runs out 71 frames later.
    const int expiry = FEEDBACK_DURATION - 1;
    const ChangeCase cases[] = {
        {"menu: Return", StillScene::Menu, key(SDLK_RETURN)},
        {"menu: press", StillScene::Menu, click_anywhere},
        {"menu: I", StillScene::Menu, key(SDLK_i)},
        {"menu: exposed", StillScene::Menu, window_event(SDL_WINDOWEVENT_EXPOSED)},
        {"menu: resized", StillScene::Menu, resize},
        {"menu: S", StillScene::Menu, key(SDLK_s)},
        {"caregiver: the records' row pressed", StillScene::CaregiverMain,
         [](EngineHarness& h) {
             for (const AreaWidget& w : h.game->caregiver_area()->widgets()) {
                 // The row's place is looked up when the change runs. If no widget had this
                 // action, nothing would be pressed and the case would fail for want of a new
                 // frame.
                 if (w.action == AreaAction::RECORDS) h.click(w.rect);
             }
         }},
        {"caregiver: the method's row pressed", StillScene::CaregiverMain,
         [](EngineHarness& h) {
             for (const AreaWidget& w : h.game->caregiver_area()->widgets()) {
                 if (w.action == AreaAction::METHOD_SETTINGS) h.click(w.rect);
             }
         }},
        {"caregiver's settings: Space", StillScene::CaregiverSettings, key(SDLK_SPACE)},
        {"caregiver's settings: Down", StillScene::CaregiverSettings, key(SDLK_DOWN)},
        {"caregiver's settings: Escape", StillScene::CaregiverSettings, key(SDLK_ESCAPE)},
        {"records: Page Down", StillScene::Records, key(SDLK_PAGEDOWN)},
        {"records: Left", StillScene::Records, key(SDLK_LEFT)},
        {"records: Escape", StillScene::Records, key(SDLK_ESCAPE)},
        {"records: exposed", StillScene::Records, window_event(SDL_WINDOWEVENT_EXPOSED)},
        {"settings: Down", StillScene::Settings, key(SDLK_DOWN)},
        {"settings: Space", StillScene::Settings, key(SDLK_SPACE)},
        {"settings: Right", StillScene::Settings, key(SDLK_RIGHT)},
        {"settings: Escape", StillScene::Settings, key(SDLK_ESCAPE)},
        {"study: Space", StillScene::Study, key(SDLK_SPACE)},
        {"study: press", StillScene::Study, click_anywhere},
        {"study: Escape", StillScene::Study, key(SDLK_ESCAPE)},
        {"study: restored", StillScene::Study, window_event(SDL_WINDOWEVENT_RESTORED)},
        {"trial: Down", StillScene::Answering, key(SDLK_DOWN)},
        {"trial: Return", StillScene::Answering, key(SDLK_RETURN)},
        {"trial: press on an option", StillScene::Answering, click_option(2)},
        {"trial: Escape", StillScene::Answering, key(SDLK_ESCAPE)},
        {"trial: focus gained", StillScene::Answering, window_event(SDL_WINDOWEVENT_FOCUS_GAINED)},
        {"trial: focus lost", StillScene::Answering, window_event(SDL_WINDOWEVENT_FOCUS_LOST)},
        {"trial: shown", StillScene::Answering, window_event(SDL_WINDOWEVENT_SHOWN)},
        {"trial: resized", StillScene::Answering, resize},
        {"focus moved: Up", StillScene::FocusMoved, key(SDLK_UP)},
        {"focus moved: Return", StillScene::FocusMoved, key(SDLK_RETURN)},
        {"feedback: timer expiry", StillScene::Feedback, [](EngineHarness&) {}, expiry},
        {"feedback: Escape", StillScene::Feedback, key(SDLK_ESCAPE)},
        {"feedback: exposed", StillScene::Feedback, window_event(SDL_WINDOWEVENT_EXPOSED)},
        {"level complete: Return", StillScene::LevelComplete, key(SDLK_RETURN)},
        {"level complete: press", StillScene::LevelComplete, click_anywhere},
        {"level complete: exposed", StillScene::LevelComplete,
         window_event(SDL_WINDOWEVENT_EXPOSED)},
        {"guide: wheel", StillScene::License, [](EngineHarness& h) { h.wheel(-3); }},
        {"guide: Down", StillScene::License, key(SDLK_DOWN)},
        {"guide: Page Down", StillScene::License, key(SDLK_PAGEDOWN)},
        {"guide: Escape", StillScene::License, key(SDLK_ESCAPE)},
        {"guide: press", StillScene::License, click_anywhere},
        {"guide: size changed", StillScene::License, window_event(SDL_WINDOWEVENT_SIZE_CHANGED)},
        {"menu: G", StillScene::Menu, key(SDLK_g)},
        {"caregiver: a digit", StillScene::Caregiver, key(SDLK_7)},
        {"caregiver: Right", StillScene::Caregiver, key(SDLK_RIGHT)},
        {"caregiver: Escape", StillScene::Caregiver, key(SDLK_ESCAPE)},
        {"caregiver: exposed", StillScene::Caregiver, window_event(SDL_WINDOWEVENT_EXPOSED)},
        {"form: a syllable composed", StillScene::CaregiverForm,
         [](EngineHarness&) { push_text(SDL_TEXTEDITING, "아"); }},
        {"form: a syllable typed", StillScene::CaregiverForm,
         [](EngineHarness&) { push_text(SDL_TEXTINPUT, "아"); }},
        {"form: Backspace", StillScene::CaregiverForm, key(SDLK_BACKSPACE)},
        {"form: Tab", StillScene::CaregiverForm, key(SDLK_TAB)},
        {"form: Escape", StillScene::CaregiverForm, key(SDLK_ESCAPE)},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        reach_still(h, c.scene);
        // Feedback cannot stand 120 frames: its own timer ends it.
        const bool feedback = c.scene == StillScene::Feedback;
        if (!feedback) {
            h.settle();
        }
        h.frame();
        expect_presented_is_current(h);
        const long long before = h.game->frames_presented();
        const int still = feedback ? 40 : 120;
        for (int i = 0; i < still; ++i) {
            h.frame();
        }
        EXPECT_EQ(h.game->frames_presented(), before) << "a still screen presents nothing";
        expect_presented_is_current(h);

        const GameState state_before = h.game->run_state().state;
        c.change(h);
        // For the timer's expiry this gives 71 - 1 - 40 = 30: one frame was stepped before the
        // first check and 40 while standing still. The loop covers 29 of the 30 without a new
        // frame, and the frame after it is the one in which the feedback ends. For an input the
        // loop does not run.
        const int frames = c.frames == 1 ? 1 : c.frames - 1 - still;
        for (int i = 1; i < frames; ++i) {
            h.frame();
            EXPECT_EQ(h.game->frames_presented(), before)
                << "nothing before the change, frame " << i;
        }
        h.frame();
        EXPECT_EQ(h.game->frames_presented(), before + 1) << "the change shows in the next frame";
        expect_presented_is_current(h);
        // In the timer's case no input is given, so the new state shows that the expiry caused the
        // frame. For inputs the state may rightly stay the same, as when only the focus moves.
        if (c.frames != 1) {
            EXPECT_NE(h.game->run_state().state, state_before) << "the timer ran out in that frame";
        }
    }
}

// The other half of the rule: an input that is handled but alters nothing on show must not cost a
// frame. The pixels are compared as well, so a change that was made but not noticed would still be
// found.
TEST(EngineStillScreen, InputsThatChangeNothingPresentNothing) {
    const ChangeCase cases[] = {
        {"menu: Escape", StillScene::Menu, [](EngineHarness& h) { h.key(SDLK_ESCAPE); }},
        {"menu: Down", StillScene::Menu, [](EngineHarness& h) { h.key(SDLK_DOWN); }},
        // The records are the caregiver's, behind the number.
        {"menu: R", StillScene::Menu, [](EngineHarness& h) { h.key(SDLK_r); }},
        {"menu: key up", StillScene::Menu,
         [](EngineHarness& /*h*/) {
             SDL_Event e = events::key(SDLK_RETURN, false, SDL_KEYUP);
             SDL_PushEvent(&e);
         }},
        {"study: I", StillScene::Study, [](EngineHarness& h) { h.key(SDLK_i); }},
        {"trial: Right with one column", StillScene::Answering,
         [](EngineHarness& h) { h.key(SDLK_RIGHT); }},
        {"trial: press between the buttons", StillScene::Answering,
         [](EngineHarness& h) {
             const Rect a = h.game->run_state().option_rects[0];
             // Four rows below the first button's end, in the gap before the second one.
             h.click(a.centerx(), a.bottom() + 4);
         }},
        {"trial: mouse moved", StillScene::Answering,
         [](EngineHarness& /*h*/) {
             SDL_Event e{};
             e.type = SDL_MOUSEMOTION;
             e.motion.x = 300;
             e.motion.y = 300;
             SDL_PushEvent(&e);
         }},
        {"trial: window moved", StillScene::Answering,
         [](EngineHarness& h) { push_window_event(h, SDL_WINDOWEVENT_MOVED); }},
        {"feedback: Return", StillScene::Feedback, [](EngineHarness& h) { h.key(SDLK_RETURN); }},
        {"level complete: Escape", StillScene::LevelComplete,
         [](EngineHarness& h) { h.key(SDLK_ESCAPE); }},
        {"guide: Up at the top", StillScene::License, [](EngineHarness& h) { h.key(SDLK_UP); }},
        {"settings: Up on the first row", StillScene::Settings,
         [](EngineHarness& h) { h.key(SDLK_UP); }},
        {"records: Page Up on the first page", StillScene::Records,
         [](EngineHarness& h) { h.key(SDLK_PAGEUP); }},
        {"records: the wheel toward the first page", StillScene::Records,
         [](EngineHarness& h) { h.wheel(3); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        reach_still(h, c.scene);
        if (c.scene != StillScene::Feedback) {
            h.settle();
        }
        h.frame();
        const long long before = h.game->frames_presented();
        c.change(h);
        // Ten frames are enough for a late redraw to show, and few enough for the feedback case:
        // with the two frames before them the timer has used 12 of its 72.
        for (int i = 0; i < 10; ++i) {
            h.frame();
        }
        EXPECT_EQ(h.game->frames_presented(), before);
        expect_presented_is_current(h);
    }
}

// Each step writes its key over the one before, which may be another
// screen's: what it leaves must be the fresh key, field for field, also
// after fields were set directly.
TEST(EngineStillScreen, AKeyWrittenOverAnotherScreensKeyIsTheFreshKey) {
    struct Screen {
        const char* name;
        std::function<void(EngineHarness&)> reach;
    };
    const auto still = [](StillScene scene) {
        return [scene](EngineHarness& h) { reach_still(h, scene); };
    };
    const Screen screens[] = {
        {"menu", still(StillScene::Menu)},
        {"study", still(StillScene::Study)},
        {"trial", still(StillScene::Answering)},
        {"focus moved", still(StillScene::FocusMoved)},
        {"feedback", still(StillScene::Feedback)},
        {"level complete", still(StillScene::LevelComplete)},
        {"records", still(StillScene::Records)},
        {"records, second page",
         [](EngineHarness& h) {
             reach_still(h, StillScene::Records);
             h.key(SDLK_PAGEDOWN);
             h.frame();
         }},
        {"guide scrolled",
         [](EngineHarness& h) {
             reach_still(h, StillScene::License);
             h.wheel(-3);
             h.frame();
         }},
        {"game complete, set directly",
         [](EngineHarness& h) {
             reach_still(h, StillScene::LevelComplete);
             // Set directly and with no frame stepped afterwards, so the key has to be built from
             // the run's fields at the moment it is asked for. The state and the totals make it
             // differ from the level-complete key it started from.
             EngineSeam::run(*h.game).state = GameState::GAME_COMPLETE;
             EngineSeam::run(*h.game).total_score = 7;
             EngineSeam::run(*h.game).total_trials = 9;
         }},
    };
    std::vector<ViewKey> keys;
    for (const Screen& s : screens) {
        EngineHarness h;
        s.reach(h);
        // The key outlives the game it came from, which ends with this round of the loop, so the
        // later comparisons must work on values the key holds itself.
        keys.push_back(h.game->view_key());
    }
    for (size_t to = 0; to < std::size(screens); ++to) {
        EngineHarness h;
        screens[to].reach(h);
        const ViewKey fresh = h.game->view_key();
        for (size_t from = 0; from < keys.size(); ++from) {
            SCOPED_TRACE(std::string(screens[from].name) + " -> " + screens[to].name);
            if (from != to) {
                // If two screens had equal keys, writing one over the other would prove nothing.
                // The same screen is left out of this check, but is still written over itself
                // below.
                EXPECT_FALSE(keys[from] == fresh) << "the two screens have different keys";
            }
            // A copy, because each old key serves once for every target and must be in its
            // original state each time. A field that view_key_into() forgets to write keeps the
            // old screen's value and makes the comparison fail.
            ViewKey written = keys[from];
            h.game->view_key_into(written);
            EXPECT_TRUE(written == fresh);
        }
    }
}

// A whole level played through real events, every frame stepped as the game
// does: each presented frame is the full redraw, and far fewer are presented
// than stepped.
TEST(EngineStillScreen, EveryPresentedFrameOfALevelIsTheFullRedraw) {
    EngineHarness h;
    long long presented = h.game->frames_presented();
    int steps = 0;
    // Steps one frame and compares pixels only when the counter has moved. presented is taken over
    // before the check, so each new frame is looked at once.
    const auto step = [&] {
        h.frame();
        ++steps;
        if (h.game->frames_presented() != presented) {
            presented = h.game->frames_presented();
            expect_presented_is_current(h);
        }
    };
    const auto wait = [&](int n) {
        for (int i = 0; i < n; ++i) step();
    };
    h.key(SDLK_RETURN);
    step();
    wait(PRESS_GUARD_FRAMES);
    h.key(SDLK_SPACE);
    step();
    wait(PRESS_GUARD_FRAMES);
    const int trials = static_cast<int>(h.game->levels()->trials.size());
    for (int i = 0; i < trials; ++i) {
        // Down and Up bring the focus back to where it was, but each must present a frame of its
        // own: the first shows the focus on the second option, the second shows it back on the
        // first.
        h.key(SDLK_DOWN);
        step();
        h.key(SDLK_UP);
        step();
        h.click(h.game->run_state().option_rects.at(
            static_cast<size_t>(i % 2 == 0 ? h.correct_index() : h.wrong_index())));
        step();
        // Long enough for the feedback to end and for the press guard of the next screen to pass,
        // so the following trial's click counts.
        wait(FEEDBACK_DURATION + PRESS_GUARD_FRAMES);
    }
    EXPECT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    // The study screen (the first step already takes the Return), the first
    // trial, then per trial: two focus moves, the toast, the next screen.
    EXPECT_EQ(presented, 2 + 4 * trials);
    EXPECT_GT(steps, 20 * presented);
}

// The browser's frames: a still screen hands the page one payload and copies
// nothing more to the canvas; a page that shows up late still gets its first.
TEST(EngineStillScreen, BrowserHostGetsItsFirstFrameEvenWhenThePageIsLate) {
    // Stands in for the browser page. It is drawn to from the start but takes its first frame only
    // once ready is set, and owes_frame() keeps asking until then.
    struct LatePage : FrameHost {
        void take_action(ChoiceGame&) override {}
        void before_draw(ChoiceGame&) override {}
        void after_draw(ChoiceGame&) override {
            ++draws;
            if (ready) delivered = true;
        }
        // As long as this is true the engine must draw although nothing on the screen has changed.
        // Without it, a page that became ready on a still menu would wait for a frame that never
        // comes.
        bool owes_frame() const override { return !delivered; }
        bool ready = false;
        bool delivered = false;
        int draws = 0;
    } page;
    EngineHarness h;
    // The engine is given a pointer to a local object. page is declared before the harness and so
    // outlives it.
    h.game->set_frame_host(&page);
    for (int i = 0; i < 10; ++i) h.frame();
    EXPECT_EQ(page.draws, 10) << "drawn while the page still waits for its first";
    page.ready = true;
    h.frame();
    EXPECT_TRUE(page.delivered);
    const long long presented = h.game->frames_presented();
    for (int i = 0; i < 120; ++i) h.frame();
    // Ten draws while the page was not ready and one that delivered the frame. The 120 frames
    // after it add none, so once the page has its frame a still screen costs nothing again.
    EXPECT_EQ(page.draws, 11);
    EXPECT_EQ(h.game->frames_presented(), presented);
    h.game->set_frame_host(nullptr);
}

}  // namespace
}  // namespace hwirodam::test
