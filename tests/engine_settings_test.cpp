// The player's settings in play, through real SDL events: how long the
// feedback stays and what it says, the right option marked after a miss, the
// missed fact asked again; presses that count at their release; the toast
// that never covers an option.
#include "engine_harness.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;

// Drives the running game with real SDL events, frame by frame, and compares the run's state, its
// texts and pixels of the drawn frame with what the player's settings call for. The tests that
// play use a harness, which takes the game through the study screen to a trial, answers it and
// looks at what follows. Input that comes too early after a screen change is held back by a guard,
// so the tests settle before a press that is meant to count. Two tests work below the engine, one
// on the level manager alone and one on the renderer and layout alone.
Uint32 mapped(SDL_Surface* s, Color c) { return SDL_MapRGB(s->format, c.r, c.g, c.b); }

// One answer given under one set of settings in one window size, with what must follow. Each row
// runs in a new harness, so no settings or progress pass from one row to the next.
struct FeedbackCase {
    const char* name;
    PlayerSettings settings;
    int width;
    int height;
    bool right;
    // Frames the feedback stays after the answer's own frame; -1: until a press.
    int frames;
    bool answer_in_text;  // "정답은 ‘…’입니다." instead of the catalogue's text
    // True only in the rows where the answer is shown and the choice was wrong. The run then holds
    // the trial's correct index as its mark, and -1 otherwise.
    bool marked;
};

TEST(EngineSettings, FeedbackStaysSaysAndMarksAsTheSettingsSay) {
    const PlayerSettings brief{};
    // After the pace come two flags: showing the right answer after a miss, then asking the missed
    // fact again.
    const PlayerSettings slow{FeedbackPace::Slow, false, false};
    const PlayerSettings waits{FeedbackPace::UntilPressed, false, false};
    const PlayerSettings shows{FeedbackPace::Brief, true, false};
    const PlayerSettings shows_slowly{FeedbackPace::Slow, true, false};
    const PlayerSettings all{FeedbackPace::UntilPressed, true, true};
    // Showing the answer overrides the brief and the slow pace after a miss, which then both stay
    // ANSWER_SHOWN_FRAMES, but not the pace that waits for a press. After a right answer the flag
    // changes nothing: the feedback keeps the length of its pace.
    const FeedbackCase cases[] = {
        {"brief right", brief, 1440, 900, true, FEEDBACK_DURATION - 1, false, false},
        {"brief wrong, narrow window", brief, MIN_SCREEN_WIDTH, 837, false, FEEDBACK_DURATION - 1,
         false, false},
        {"brief wrong", brief, 1440, 900, false, FEEDBACK_DURATION - 1, false, false},
        {"brief wrong, low window", brief, 1100, 740, false, FEEDBACK_DURATION - 1, false, false},
        {"slow right", slow, 1440, 900, true, 4 * FPS - 1, false, false},
        {"slow wrong", slow, 1306, 678, false, 4 * FPS - 1, false, false},
        {"waits right", waits, 1440, 900, true, -1, false, false},
        {"waits wrong", waits, 780, 560, false, -1, false, false},
        {"shows answer, right", shows, 1440, 900, true, FEEDBACK_DURATION - 1, false, false},
        // The right answer shown stays four seconds, long enough to read it.
        {"shows answer, wrong", shows, 1440, 900, false, ANSWER_SHOWN_FRAMES - 1, true, true},
        {"shows answer, wrong, small", shows, 780, 560, false, ANSWER_SHOWN_FRAMES - 1, true, true},
        {"shows answer slowly, wrong", shows_slowly, 1440, 900, false, ANSWER_SHOWN_FRAMES - 1,
         true, true},
        {"everything, wrong", all, 1366, 700, false, -1, true, true},
        {"everything, right", all, 1366, 700, true, -1, false, false},
    };
    for (const FeedbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(c.width, c.height, false, c.settings);
        h.start_and_pass_study();
        // Copied before the click, so the expected text and mark come from the trial that was
        // answered, whatever the manager moves on to.
        const Trial trial = *h.game->levels()->get_current_trial();
        const int chosen = c.right ? h.correct_index() : h.wrong_index();
        h.click(h.game->run_state().option_rects[static_cast<size_t>(chosen)]);
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);

        const LanguageManager lang;
        const std::string expected_text = c.answer_in_text
                                              ? "정답은 ‘" + trial.answer + "’입니다."
                                              : lang.get_text(c.right ? "correct" : "wrong");
        EXPECT_EQ(h.game->run_state().feedback_text, expected_text);
        EXPECT_EQ(h.game->run_state().marked_option, c.marked ? trial.correct_index : -1);

        // The right option's outline is drawn in the success colour, the
        // toast covers no option and, when it waits, shows its button.
        const Rect right_rect =
            h.game->run_state().option_rects[static_cast<size_t>(trial.correct_index)];
        // Three pixels in from the left edge, at mid height, lies on the option's outline. The
        // comparison works both ways: without a mark the right option must not have the success
        // colour, or it would give the answer away.
        SDL_Surface* screen = EngineSeam::frame(*h.game);
        const Uint32 edge = pixel_at(screen, right_rect.x + 3, right_rect.centery());
        EXPECT_EQ(edge == mapped(screen, COLORS.SUCCESS), c.marked);
        // The layout is worked out again from the run's own rectangles and the expected text.
        // Where there is a button, the pixel check below ties this layout to what the game really
        // drew.
        ToastRoom room;
        room.keep_clear = h.game->run_state().option_rects;
        room.free_area = h.game->run_state().board_rect;
        room.next_button = c.frames < 0;
        const ToastLayout toast = h.game->renderer().feedback_layout(expected_text, room);
        for (const Rect& option : h.game->run_state().option_rects) {
            EXPECT_FALSE(rects_overlap(toast.toast, option));
        }
        EXPECT_EQ(toast.next_button.has_value(), c.frames < 0);
        if (toast.next_button) {
            EXPECT_EQ(pixel_at(screen, toast.next_button->x + 1, toast.next_button->centery()),
                      mapped(screen, COLORS.PANEL_BORDER));
        }

        // The frame that leaves the feedback is counted too. With the slow pace that gives 4 * FPS
        // - 1 here, and the answer's own frame before the loop makes it 4 * FPS. The limit of 1000
        // turns a toast that never goes into a failed count instead of an endless loop.
        if (c.frames >= 0) {
            int stayed = 0;
            while (h.game->run_state().state == GameState::FEEDBACK && stayed < 1000) {
                h.frame();
                ++stayed;
            }
            // The advance comes in the update of the frame `frames` after the answer's.
            EXPECT_EQ(stayed, c.frames);
        } else {
            // Ten seconds' worth of frames, well past the four seconds of the slow pace, so a
            // toast that was merely slow would be gone by now.
            h.quick_frames(10 * FPS);
            EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK)
                << "the toast waits for a press";
            h.key(SDLK_SPACE);
            h.frame();
            EXPECT_NE(h.game->run_state().state, GameState::FEEDBACK);
        }
        EXPECT_EQ(h.game->run_state().marked_option, -1) << "the mark goes with the feedback";
    }
}

// Each way on is tried twice in its own game: at once after the answer, when it must do nothing,
// and again once the guard has passed.
TEST(EngineSettings, TheToastThatWaitsTakesEachWayOnAndNoPressTooSoon) {
    enum class Way { Space, Return, Click, Finger, PageNext };
    for (Way way : {Way::Space, Way::Return, Way::Click, Way::Finger, Way::PageNext}) {
        SCOPED_TRACE(static_cast<int>(way));
        EngineHarness h(1440, 900, false, PlayerSettings{FeedbackPace::UntilPressed, false, false});
        h.start_and_pass_study();
        // Return gives the answer here. Whether it is right does not matter, as this pace waits
        // after both.
        h.key(SDLK_RETURN);
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        const auto go_on = [&] {
            switch (way) {
                case Way::Space:
                    h.key(SDLK_SPACE);
                    break;
                case Way::Return:
                    h.key(SDLK_RETURN);
                    break;
                case Way::Click:
                    h.click(10, 10);
                    break;
                case Way::Finger:
                    // Finger positions are fractions of the window: 0.01 of 1440 by 900 is about
                    // 14 by 9 pixels, a corner like the click's.
                    h.finger(0.01f, 0.01f);
                    break;
                case Way::PageNext:
                    // The one way that calls the game directly instead of sending an SDL event.
                    h.game->page_action("next");
                    break;
            }
            h.frame();
        };
        // Meant for the answer, not for the toast: the guard holds it back.
        go_on();
        EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        // Checked again after settling, so that the early press is known to be dropped and not
        // just kept until the guard ends.
        h.settle();
        EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        go_on();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
        // One trial further and still one answer counted: the press that closed the toast was not
        // also taken as an answer to the next trial.
        EXPECT_EQ(h.game->levels()->current_trial_index, 1);
        EXPECT_EQ(h.game->run_state().total_trials, 1);
    }
}

// The trials of level `level` (0-based) as asked, T for the fact and F for a
// filler, answering each as `wrong_at` says (by its place in the level).
std::string play_level_as(EngineHarness& h, const std::vector<int>& wrong_at, bool wrong_fact,
                          int* shown_total) {
    std::string asked;
    // Counts every asking, added ones included, so a place in wrong_at means the place in the
    // order really asked. The limit of 60 ends a level that would keep adding askings.
    int position = 0;
    while (h.game->run_state().state == GameState::PLAYING && position < 60) {
        const Trial trial = *h.game->levels()->get_current_trial();
        asked += trial.is_target ? 'T' : 'F';
        const bool wrong =
            std::find(wrong_at.begin(), wrong_at.end(), position) != wrong_at.end() ||
            (wrong_fact && trial.is_target);
        *shown_total = h.game->levels()->get_level_info().total_questions;
        // The total was read before this answer. If the answer adds askings, the loop comes round
        // again and reads the larger total, so the caller is left with the final one.
        h.answer(!wrong);
        ++position;
    }
    return asked;
}

// A missed fact comes back after the last gap that was answered right, and the gaps then widen
// again from there. In level 6 the third asking, after two fillers, is missed: the fact returns
// after one filler, then after two, then after three, which gives FT, FFT and FFFT behind the
// first TFTFFT.
TEST(EngineSettings, AMissedFactIsAskedAgainAfterTheLastGapAnsweredRight) {
    const struct {
        const char* name;
        bool ask_again;
        int level;
        std::vector<int> wrong_at;  // places in the level, from 0
        bool every_fact_wrong;
        const char* expected;
    } cases[] = {
        {"setting off: the level as it is", false, 0, {2}, false, "TFTFFT"},
        {"setting off, every fact missed", false, 0, {}, true, "TFTFFT"},
        {"all right", true, 0, {}, false, "TFTFFT"},
        {"a filler missed changes nothing", true, 0, {1, 4}, false, "TFTFFT"},
        // The second asking fails: again at once (the first gap, 0, was the
        // last right), then its own gap of one filler, then the rest.
        {"second asking missed",
         true,
         0,
         {2},
         false,
         "TFT"
         "T"
         "FT"
         "FFT"},
        // Nothing right yet: again at once, then the level goes on.
        {"first asking missed",
         true,
         0,
         {0},
         false,
         "T"
         "T"
         "FTFFT"},
        // Two added askings at most.
        {"every asking missed",
         true,
         0,
         {},
         true,
         "T"
         "T"
         "T"
         "FTFFT"},
        {"last asking missed",
         true,
         0,
         {5},
         false,
         "TFTFFT"
         "FT"
         "FFT"},
        {"level 6, third asking missed",
         true,
         5,
         {5},
         false,
         "TFTFFT"
         "FT"
         "FFT"
         "FFFT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(1440, 900, false, PlayerSettings{FeedbackPace::Brief, false, c.ask_again});
        if (c.level > 0) {
            // Levels are counted from 0, so 5 is level 6. The seam starts it directly, and Space
            // then passes its opening screen, with a settle on both sides so that neither this
            // press nor the first answer falls under a guard.
            EngineSeam::start_level(*h.game, c.level);
            h.settle();
            h.key(SDLK_SPACE);
            h.frame();
            h.settle();
        } else {
            h.start_and_pass_study();
        }
        int shown_total = 0;
        const std::string asked = play_level_as(h, c.wrong_at, c.every_fact_wrong, &shown_total);
        EXPECT_EQ(asked, c.expected);
        // "문항 k / n" counts the added askings.
        EXPECT_EQ(shown_total, static_cast<int>(asked.size()));
        // Also shows that the helper stopped because the level ended and not at its limit of 60.
        EXPECT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
        // Skips the last slash and the space after it, leaving the total: a line ending in "4 / 6"
        // gives "6".
        EXPECT_EQ(h.game->run_state().summary_lines.at(0).substr(
                      h.game->run_state().summary_lines[0].rfind('/') + 2),
                  std::to_string(asked.size()));
        // Every answer counts in the run and in the row.
        EXPECT_EQ(h.game->run_state().total_trials, static_cast<int>(asked.size()));
    }
}

// Uses the level manager without the engine, missing every fact and answering every filler right,
// so that as many askings are added as the rules allow.
TEST(EngineSettings, AddedAskingsBringNoFillerTwiceWhileTheTableHasUnusedOnes) {
    for (int level : {0, 5, 10, 15, 19}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE("level " + std::to_string(level + 1));
            LevelManager m;
            m.start_level(level);
            std::vector<std::string> fillers;
            int added = 0;
            // Miss the fact at each asking the level has, as long as it adds any.
            while (true) {
                const Trial t = *m.get_current_trial();
                if (t.is_target) {
                    // The next option round, which is always a wrong one: 3 becomes 0.
                    m.check_answer((t.correct_index + 1) % 4);
                    // Comes after check_answer because the call takes no argument and can only go
                    // by the miss the manager already holds. It returns whether anything was
                    // added.
                    added += m.ask_again_after_miss() ? 1 : 0;
                } else {
                    m.check_answer(t.correct_index);
                    fillers.push_back(t.prompt);
                }
                if (!m.next_trial()) {
                    break;
                }
            }
            EXPECT_LE(added, MAX_EXTRA_ASKINGS);
            std::vector<std::string> seen;
            for (const std::string& f : fillers) {
                // The list holds each filler once, so its size is the number of different ones
                // used so far. A repeat is allowed only when that number has reached the size of
                // the whole table.
                const bool again = std::find(seen.begin(), seen.end(), f) != seen.end();
                if (again) {
                    EXPECT_GE(seen.size(), FILLERS.size()) << "asked again: " << f;
                }
                if (!again) {
                    seen.push_back(f);
                }
            }
        }
    }
}

// Down and up are sent as separate events with a frame after each, so the state can be checked
// while the press is held. An answer needs both on the same option.
TEST(EngineRelease, APressCountsWhereItWentDownAndCameUp) {
    const struct {
        const char* name;
        bool finger;
        int down_option;
        int up_option;  // -1: between the buttons
        bool answered;
    } cases[] = {
        {"mouse slides from option 1 to option 2", false, 0, 1, false},
        {"mouse down and up on option 2", false, 1, 1, true},
        {"mouse slides off into a gap", false, 1, -1, false},
        {"finger slides from option 1 to option 2", true, 0, 1, false},
        {"finger down and up on option 2", true, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.start_and_pass_study();
        // Refers to the run's own list, so both points are worked out before any event can change
        // it.
        const auto& rects = h.game->run_state().option_rects;
        const Point down{rects[static_cast<size_t>(c.down_option)].centerx(),
                         rects[static_cast<size_t>(c.down_option)].centery()};
        const Point up = c.up_option < 0 ? Point{rects[1].centerx(), rects[1].bottom() + 4}
                                         : Point{rects[static_cast<size_t>(c.up_option)].centerx(),
                                                 rects[static_cast<size_t>(c.up_option)].centery()};
        // SDL gives finger positions as fractions from 0 to 1. The half aims at the middle of the
        // pixel, so rounding cannot move it to a neighbour: 720 in a width of 1440 becomes 720.5 /
        // 1440, which scales back to 720.5.
        const auto fx = [](int x) {
            return (static_cast<float>(x) + 0.5f) / static_cast<float>(SCREEN_WIDTH);
        };
        const auto fy = [](int y) {
            return (static_cast<float>(y) + 0.5f) / static_cast<float>(SCREEN_HEIGHT);
        };
        SDL_Event e =
            c.finger ? events::finger(fx(down.x), fy(down.y)) : events::button(down.x, down.y);
        SDL_PushEvent(&e);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING)
            << "nothing counts while it is held";
        e = c.finger ? events::finger(fx(up.x), fy(up.y), SDL_FINGERUP)
                     : events::button(up.x, up.y, SDL_BUTTON_LEFT, 0, SDL_MOUSEBUTTONUP);
        SDL_PushEvent(&e);
        h.frame();
        EXPECT_EQ(h.game->run_state().total_trials, c.answered ? 1 : 0);
        EXPECT_EQ(h.game->run_state().state, c.answered ? GameState::FEEDBACK : GameState::PLAYING);
    }
}

TEST(EngineRelease, ScreensGoOnAtTheReleaseAndTheGuardCountsFromThePress) {
    EngineHarness h;
    // The menu starts at the release of a press anywhere.
    h.button_down(5, SCREEN_HEIGHT - 5);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    h.button_up(5, SCREEN_HEIGHT - 5);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    // The study screen is part of the PLAYING state, so the state alone cannot tell it from a
    // trial.
    ASSERT_TRUE(h.game->level_study_active());
    // Pressed while the new study screen is guarded, released long after: void.
    h.button_down(5, SCREEN_HEIGHT - 5);
    h.frame();
    // Lets the guard run out while the button is held. The release is then late enough, and only
    // the time of the press can make it void.
    h.settle();
    h.button_up(5, SCREEN_HEIGHT - 5);
    h.frame();
    EXPECT_TRUE(h.game->level_study_active());
    // Pressed after the guard: the study screen goes on at the release.
    h.button_down(5, SCREEN_HEIGHT - 5);
    h.frame();
    EXPECT_TRUE(h.game->level_study_active());
    h.button_up(5, SCREEN_HEIGHT - 5);
    h.frame();
    EXPECT_FALSE(h.game->level_study_active());
    // Pressed on the study screen, released on the trial: not an answer.
    h.settle();
    // The release that closed the study screen came up over the trial, and no answer was counted
    // for it.
    EXPECT_EQ(h.game->run_state().total_trials, 0);
}

TEST(EngineToast, CoversNoOptionAtEveryWindowHeightTheGamePicks) {
    SdlSession sdl;
    const LanguageManager lang;
    // The longest texts the toast shows, the answer quoted included.
    std::vector<std::string> texts{lang.get_text("correct"), lang.get_text("wrong")};
    // Every fact's answer is quoted, so the longest one is among them without being picked by
    // hand.
    for (const FactEntry& f : FACTS) {
        texts.push_back("정답은 ‘" + f.answer + "’입니다.");
    }
    for (int width : {MIN_SCREEN_WIDTH, 1100, 1440}) {
        // Steps by single pixels, so a height at which the layout changes cannot slip between two
        // tested sizes.
        for (int height = MIN_SCREEN_HEIGHT; height <= 900; ++height) {
            // The display constants are shared by the whole program and must match the surface
            // before the renderer and the layout are made for it.
            init_display_constants(width, height);
            SurfacePtr surface(
                SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888));
            const UIRenderer ui(surface.get(), lang);
            const PlayLayout layout =
                play_layout(width, height, 4, 1, FONT_SIZE_MEDIUM, ui.medium_line);
            for (bool button : {false, true}) {
                // In order: the options to keep clear, the board as the free area, and whether
                // room for the button is needed.
                ToastRoom room{layout.options, layout.board, button};
                for (const std::string& text : texts) {
                    const ToastLayout t = ui.feedback_layout(text, room);
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + text);
                    // These are assertions that end the test at the first failure; otherwise one
                    // bad layout could be reported for hundreds of heights and texts.
                    for (const Rect& option : layout.options) {
                        ASSERT_FALSE(rects_overlap(t.toast, option));
                    }
                    ASSERT_GE(t.toast.left(), 0);
                    ASSERT_LE(t.toast.right(), width);
                    ASSERT_GE(t.toast.top(), 0);
                    if (t.next_button) {
                        ASSERT_TRUE(t.toast.contains(t.next_button->x, t.next_button->y));
                    }
                }
            }
        }
    }
    // Leaves the shared constants at 1440 by 900, whatever sizes the loops above run through.
    init_display_constants(1440, 900);
}

}  // namespace
}  // namespace hwirodam::test
