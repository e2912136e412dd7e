// The menu's own buttons through real SDL events: the settings screen by key,
// mouse and finger, saved for the next start; a damaged settings file; a run
// that goes on from the level after its last finished one.
#include "engine_harness.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;

void press(EngineHarness& h, const Rect& r, bool finger) {
    if (finger) {
        h.tap(r);
    } else {
        h.click(r);
    }
    h.frame();
}

const SettingsScreen* settings(const EngineHarness& h) {
    return h.game->top_screen<SettingsScreen>();
}

Rect settings_row(const EngineHarness& h, int index) {
    const UIRenderer& ui = h.game->renderer();
    return settings_layout(ui.large_line, ui.medium_line, ui.small_line, SCREEN_WIDTH,
                           SCREEN_HEIGHT, static_cast<int>(setting_rows().size()) + 1)
        .rows.at(static_cast<size_t>(index));
}

TEST(EngineMenu, SettingsOpenByKeyMouseAndFingerAndAreKeptForTheNextStart) {
    enum class Way { Key, Mouse, Finger };
    for (Way way : {Way::Key, Way::Mouse, Way::Finger}) {
        SCOPED_TRACE(static_cast<int>(way));
        EngineHarness h;
        h.frame();
        h.settle();
        // The settings are the menu's last button.
        const Rect button = h.game->menu_buttons().back();
        EXPECT_EQ(pixel_at(EngineSeam::frame(*h.game), button.x + 1, button.centery()),
                  SDL_MapRGB(EngineSeam::frame(*h.game)->format, COLORS.PANEL_BORDER.r,
                             COLORS.PANEL_BORDER.g, COLORS.PANEL_BORDER.b));
        if (way == Way::Key) {
            h.key(SDLK_s);
            h.frame();
        } else {
            press(h, button, way == Way::Finger);
        }
        ASSERT_NE(settings(h), nullptr);
        EXPECT_EQ(h.game->run_state().state, GameState::MENU) << "no game was started";
        EXPECT_EQ(settings(h)->rows().at(0), "알림을 보여 주는 시간: 잠깐");
        h.settle();

        // Each row by the way it was opened: the keys, or a press on the row.
        if (way == Way::Key) {
            h.key(SDLK_RIGHT);  // 잠깐 -> 천천히
            h.key(SDLK_RIGHT);  // -> 누를 때까지
            h.key(SDLK_DOWN);
            h.key(SDLK_SPACE);  // show the answer
            h.key(SDLK_DOWN);
            h.key(SDLK_RETURN);  // ask again
            h.key(SDLK_DOWN);    // past reading aloud
            h.key(SDLK_DOWN);
            h.frame();
            EXPECT_EQ(settings(h)->focus(), 4);
            h.key(SDLK_RETURN);  // save
            h.frame();
        } else {
            const bool finger = way == Way::Finger;
            press(h, settings_row(h, 0), finger);
            press(h, settings_row(h, 0), finger);
            press(h, settings_row(h, 1), finger);
            press(h, settings_row(h, 2), finger);
            EXPECT_EQ(settings(h)->rows().at(2), "틀리면 다시 묻기: 켜짐");
            press(h, settings_row(h, 4), finger);
        }
        EXPECT_EQ(settings(h), nullptr);
        const PlayerSettings chosen{FeedbackPace::UntilPressed, true, true};
        EXPECT_EQ(h.game->player_settings(), chosen);
        EXPECT_EQ(load_player_settings(h.player_dir() / PLAYER_SETTINGS_FILE).settings, chosen);
        h.restart();
        EXPECT_EQ(h.game->player_settings(), chosen);
    }
}

TEST(EngineMenu, EscapeLeavesTheSettingsUnsavedAndAPressBesideTheRowsChangesNothing) {
    EngineHarness h;
    h.key(SDLK_s);
    h.frame();
    h.settle();
    h.key(SDLK_SPACE);
    h.click(2, 2);
    h.frame();
    EXPECT_EQ(settings(h)->rows().at(0), "알림을 보여 주는 시간: 천천히");
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(settings(h), nullptr);
    EXPECT_EQ(h.game->player_settings(), PlayerSettings{});
    EXPECT_FALSE(fs::exists(h.player_dir() / PLAYER_SETTINGS_FILE));
    // Space on the menu still starts a game.
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
}

TEST(EngineMenu, ADamagedSettingsFilePlaysTheDefaultsIsKeptAsideAndTheMenuSaysSoOnce) {
    const std::string damaged = "{\"version\": 1, \"feedback\": \"slow\",";
    EngineHarness h(PlayerFolder{damaged, std::nullopt});
    EXPECT_TRUE(h.game->settings_file_damaged());
    EXPECT_EQ(h.game->player_settings(), PlayerSettings{});
    const fs::path aside = h.player_dir() / "settings.json.damaged";
    EXPECT_EQ(read_file(aside), damaged);
    EXPECT_FALSE(fs::exists(h.player_dir() / PLAYER_SETTINGS_FILE));
    const std::u8string where = aside.u8string();
    EXPECT_EQ(h.game->renderer().menu_note,
              "설정 파일이 손상되어 따로 옮겨 두고 기본 설정으로 합니다: " +
                  std::string(where.begin(), where.end()));
    h.start_and_pass_study();
    h.answer(false);
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->renderer().menu_note, "") << "said once, until the first game";
    h.settle();
    h.key(SDLK_s);
    h.frame();
    h.settle();
    for (size_t i = 0; i < setting_rows().size(); ++i) {
        h.key(SDLK_DOWN);
    }
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_FALSE(h.game->settings_file_damaged());
    const LoadedSettings saved = load_player_settings(h.player_dir() / PLAYER_SETTINGS_FILE);
    EXPECT_FALSE(saved.damaged);
    EXPECT_EQ(saved.settings, PlayerSettings{});
    EXPECT_EQ(read_file(aside), damaged) << "the save leaves the kept copy alone";
}

// From a fresh menu: level 1 finished, stopped with Escape in level 2.
void stop_in_level_2(EngineHarness& h) {
    h.start_and_pass_study();
    h.play_level();
    ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    h.key(SDLK_RETURN);
    h.frame();
    h.settle();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    ASSERT_EQ(h.game->run_state().state, GameState::MENU);
}

TEST(EngineMenu, AStoppedRunGoesOnFromTheNextLevelByKeyMouseOrFingerInASessionOfItsOwn) {
    enum class Way { Key, Mouse, Finger };
    for (Way way : {Way::Key, Way::Mouse, Way::Finger}) {
        SCOPED_TRACE(static_cast<int>(way));
        EngineHarness h;
        EXPECT_EQ(h.game->resume_level(), std::nullopt);
        EXPECT_EQ(h.game->menu_buttons().size(), 1u) << "settings only";
        stop_in_level_2(h);
        ASSERT_EQ(h.rows().size(), 1u);
        h.restart();
        h.frame();
        h.settle();
        ASSERT_EQ(h.game->resume_level(), 1);
        ASSERT_EQ(h.game->menu_buttons().size(), 2u);
        if (way == Way::Key) {
            h.key(SDLK_c);
            h.frame();
        } else {
            press(h, h.game->menu_buttons().front(), way == Way::Finger);
        }
        ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
        EXPECT_TRUE(h.game->level_study_active());
        EXPECT_EQ(h.game->levels()->current_level, 1) << "level 2 built anew";
        EXPECT_EQ(h.game->levels()->get_level_info().score, 0);
        EXPECT_EQ(h.game->run_state().total_trials, 0);
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        h.settle();
        h.answer(true);
        h.key(SDLK_ESCAPE);
        h.frame();
        const auto rows = h.rows();
        ASSERT_EQ(rows.size(), 2u) << "a row of its own";
        EXPECT_EQ(rows[1][COL_STATUS], "stopped");
        EXPECT_EQ(rows[1][COL_CORRECT], "1");
        EXPECT_EQ(h.game->resume_level(), 1) << "still level 2 to go on from";
    }
}

// Return and a press beside the buttons still start a new game from level
// 1, but the stopped run stays to go on from until the new one has finished
// its first level: Escape after a slip finds it on the menu again.
TEST(EngineMenu, ANewGameKeepsTheStoppedRunUntilItsFirstLevelIsDone) {
    struct Case {
        const char* what;
        bool by_key;
        bool finish_level;
        std::optional<int> left;
    };
    const Case cases[] = {
        {"Return, then Escape", true, false, 2},
        {"a stray press, then Escape", false, false, 2},
        {"a stray press, level 1 finished: level 2 is the point now", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHarness h(PlayerFolder{std::nullopt, "{\"version\": 1, \"next_level\": 2}"});
        h.frame();
        h.settle();
        ASSERT_EQ(h.game->resume_level(), 2);
        if (c.by_key) {
            h.key(SDLK_RETURN);
        } else {
            h.click(5, SCREEN_HEIGHT - 5);
        }
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
        EXPECT_EQ(h.game->levels()->current_level, 0);
        EXPECT_EQ(h.game->resume_level(), 2) << "kept while level 1 is played";
        EXPECT_TRUE(fs::exists(h.player_dir() / RESUME_POINT_FILE));
        if (c.finish_level) {
            h.settle();
            h.key(SDLK_SPACE);
            h.frame();
            h.settle();
            h.play_level();
            ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
        }
        h.key(SDLK_ESCAPE);
        h.frame();
        h.settle();
        if (!c.finish_level) {
            ASSERT_EQ(h.game->run_state().state, GameState::MENU);
        }
        EXPECT_EQ(h.game->resume_level(), c.left);
        EXPECT_EQ(load_resume_point(h.player_dir() / RESUME_POINT_FILE).point.has_value(),
                  c.left.has_value());
    }
}

TEST(EngineMenu, AFinishedRunLeavesNothingToGoOnFrom) {
    EngineHarness h(PlayerFolder{std::nullopt, "{\"version\": 1, \"next_level\": 19}"});
    ASSERT_EQ(h.game->resume_level(), 19);
    h.frame();
    h.settle();
    h.key(SDLK_c);
    h.frame();
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    h.play_level();
    EXPECT_EQ(h.game->run_state().state, GameState::GAME_COMPLETE);
    EXPECT_EQ(h.game->resume_level(), std::nullopt);
    EXPECT_FALSE(fs::exists(h.player_dir() / RESUME_POINT_FILE));
    ASSERT_EQ(h.rows().size(), 1u);
    EXPECT_EQ(h.rows()[0][COL_STATUS], "completed");
}

TEST(EngineMenu, TheButtonsFitTheMenuAtEveryWindowTheGamePicks) {
    SdlSession sdl;
    const LanguageManager lang;
    // The widest labels: a two-digit level to go on from.
    std::string resume = lang.get_text("continue_from");
    resume.replace(resume.find("{level}"), 7, "20");
    // Going on, the family's game, or both, beside the settings.
    const std::string family = lang.get_text("family_game_button");
    const std::string settings = lang.get_text("settings_button");
    const std::vector<Lines> label_sets{
        {resume, settings}, {family, settings}, {resume, family, settings}};
    for (int width : {MIN_SCREEN_WIDTH, 1100, 1440}) {
        // Every third height and the last: the fonts step with the height.
        std::vector<int> heights;
        for (int height = MIN_SCREEN_HEIGHT; height < 900; height += 3) {
            heights.push_back(height);
        }
        heights.push_back(900);
        for (int height : heights) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            init_display_constants(width, height);
            SurfacePtr surface(
                SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888));
            const UIRenderer ui(surface.get(), lang);
            const MenuLayout m =
                menu_layout(ui.large_line, ui.medium_line, ui.small_line, SCREEN_HEIGHT);
            const int subtitle_bottom = m.subtitle_y + ui.font_medium.height() / 2;
            const int badge_top = m.paper_basis_y - ui.font_small.height() / 2 - 13;
            const int title_w = ui.font_large.measure(lang.get_title());
            const Rect title =
                place_centered(title_w, ui.font_large.height(), width / 2, m.title_y);
            // The caregiver's: small, beside the title, across from the settings.
            const Rect caregiver = ui.caregiver_button(lang.get_text("caregiver_button"));
            ASSERT_FALSE(rects_overlap(caregiver, title));
            ASSERT_GT(caregiver.top(), menu_note_y(ui.small_line) + ui.font_small.height() / 2);
            ASSERT_LE(caregiver.bottom(), m.subtitle_y - ui.font_medium.height() / 2);
            ASSERT_GE(caregiver.left(), 0);
            ASSERT_GE(caregiver.h, ui.font_small.height());
            for (const Lines& labels : label_sets) {
                const std::vector<Rect> rects = ui.menu_buttons(labels);
                ASSERT_EQ(rects.size(), labels.size());
                const Rect& last = rects.back();
                for (size_t i = 0; i + 1 < rects.size(); ++i) {
                    // The ways to go on: between the subtitle and the badge, apart.
                    ASSERT_GT(rects[i].top(), subtitle_bottom);
                    ASSERT_LT(rects[i].bottom(), badge_top);
                    for (size_t j = i + 1; j < rects.size(); ++j) {
                        EXPECT_FALSE(rects_overlap(rects[i], rects[j]));
                    }
                }
                // The settings: beside the title, clear of it and of the records' note above.
                ASSERT_FALSE(rects_overlap(last, title));
                ASSERT_FALSE(rects_overlap(last, caregiver));
                ASSERT_GT(last.top(), menu_note_y(ui.small_line) + ui.font_small.height() / 2);
                ASSERT_LE(last.bottom(), m.subtitle_y - ui.font_medium.height() / 2);
                for (const Rect& r : rects) {
                    ASSERT_GE(r.left(), 0);
                    ASSERT_LE(r.right(), width);
                    ASSERT_GE(r.top(), 0);
                    // Room for the label's line.
                    ASSERT_GE(r.h, ui.font_medium.height());
                }
                for (size_t i = 0; i < rects.size(); ++i) {
                    // Each label whole in its button, in the font it is drawn in.
                    const Font& font = ui.menu_button_font(labels[i], rects[i]);
                    ASSERT_LE(font.measure(labels[i]) + 16, rects[i].w) << labels[i];
                }
            }
        }
    }
    init_display_constants(1440, 900);
}

}  // namespace
}  // namespace hwirodam::test
