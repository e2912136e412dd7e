// The menu's own buttons through real SDL events: the player's settings by
// key, mouse and finger, and the caregiver's from their area, each with only
// its owner's rows, saved in the one file for the next start; a damaged
// settings file; a run that goes on from the level after its last finished one.
#include "engine_harness.h"
#include "records_through_area.h"
#include "senior_helpers.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;

// Presses the middle of `r` once, by finger or by mouse. The events only wait in SDL's queue until
// the frame at the end lets the game act on them, so callers can check the result straight away.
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
    return h.game->renderer()
        .settings_screen_layout(static_cast<int>(settings(h)->rows().size()))
        .rows.at(static_cast<size_t>(index));
}

Rect area_row(const EngineHarness& h, AreaAction action) {
    for (const AreaWidget& w : h.game->caregiver_area()->widgets()) {
        if (w.action == action) return w.rect;
    }
    return {};
}

enum class Way { Key, Mouse, Finger };

// The settings file as the build before the settings had owners wrote it:
// every setting in the one file, whoever's it is now.
const char* const PREVIOUS_SETTINGS =
    "{\n"
    "  \"version\": 1,\n"
    "  \"feedback\": \"slow\",\n"
    "  \"show_answer_after_miss\": true,\n"
    "  \"ask_again_after_miss\": false,\n"
    "  \"read_aloud\": true\n"
    "}\n";

// Each owner's screen: the player's from the menu's 설정, the caregiver's
// from the area's row behind the number.
struct OwnerCase {
    const char* name;
    SettingOwner owner;
    // The rows as the screen opens over PREVIOUS_SETTINGS: only the owner's.
    std::vector<std::string> rows;
    // Each setting row stepped once and saved.
    PlayerSettings saved;
};

const OwnerCase OWNER_CASES[] = {
    {"the player's 설정",
     SettingOwner::Player,
     {"소리 내어 읽기: 켜짐", "저장하고 돌아가기"},
     {FeedbackPace::Slow, true, false, false}},
    {"the caregiver's settings",
     SettingOwner::Caregiver,
     {"알림을 보여 주는 시간: 천천히", "틀리면 정답 보여 주기: 켜짐", "틀리면 다시 묻기: 꺼짐",
      "저장하고 돌아가기"},
     {FeedbackPace::UntilPressed, false, true, true}},
};

// Opens the owner's screen by `way`: S or the menu's button, or the area's
// row by Return, click or finger (the number chosen on the way).
void open_owner_screen(EngineHarness& h, SettingOwner owner, Way way) {
    h.frame();
    h.settle();
    if (owner == SettingOwner::Caregiver) {
        focus_area_row(h, AreaAction::METHOD_SETTINGS);
        h.settle();
        if (way == Way::Key) {
            h.key(SDLK_RETURN);
            h.frame();
        } else {
            press(h, area_row(h, AreaAction::METHOD_SETTINGS), way == Way::Finger);
        }
        return;
    }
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
}

TEST(EngineMenu, EachOwnersSettingsOpenWithOnlyTheirRowsAndAreKeptInTheOneFile) {
    for (const OwnerCase& c : OWNER_CASES) {
        for (Way way : {Way::Key, Way::Mouse, Way::Finger}) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            EngineHarness h(PlayerFolder{PREVIOUS_SETTINGS, std::nullopt});
            EXPECT_FALSE(h.game->settings_file_damaged()) << "the previous build's file reads";
            open_owner_screen(h, c.owner, way);
            ASSERT_NE(settings(h), nullptr);
            EXPECT_EQ(settings(h)->owner(), c.owner);
            EXPECT_EQ(h.game->run_state().state, GameState::MENU) << "no game was started";
            EXPECT_EQ(settings(h)->rows(), c.rows);
            h.settle();

            // Each row once by the way it was opened, then the save row.
            const int save_row = static_cast<int>(c.rows.size()) - 1;
            for (int row = 0; row < save_row; ++row) {
                if (way == Way::Key) {
                    h.key(SDLK_RIGHT);
                    h.key(SDLK_DOWN);
                    h.frame();
                } else {
                    press(h, settings_row(h, row), way == Way::Finger);
                }
            }
            if (way == Way::Key) {
                EXPECT_EQ(settings(h)->focus(), save_row);
                h.key(SDLK_RETURN);
                h.frame();
            } else {
                press(h, settings_row(h, save_row), way == Way::Finger);
            }
            EXPECT_EQ(settings(h), nullptr);
            // Back where it was opened from: the area, which says so, or the menu.
            EXPECT_EQ(h.game->top_screen<CaregiverScreen>() != nullptr,
                      c.owner == SettingOwner::Caregiver);
            if (c.owner == SettingOwner::Caregiver) {
                EXPECT_EQ(h.game->caregiver_area()->message(), "저장했습니다.");
            }
            EXPECT_EQ(h.game->player_settings(), c.saved) << "the other's settings kept";
            const fs::path file = h.player_dir() / PLAYER_SETTINGS_FILE;
            EXPECT_EQ(read_file(file), player_settings_json(c.saved));
            // The file keeps the one format: the previous build reads it.
            const std::optional<PlayerSettings> read = parse_player_settings(read_file(file));
            EXPECT_EQ(read, std::optional<PlayerSettings>(c.saved));
            h.restart();
            EXPECT_EQ(h.game->player_settings(), c.saved);
        }
    }
}

TEST(EngineMenu, EscapeLeavesEitherSettingsUnsavedAndAPressBesideTheRowsChangesNothing) {
    for (const OwnerCase& c : OWNER_CASES) {
        SCOPED_TRACE(c.name);
        EngineHarness h(PlayerFolder{PREVIOUS_SETTINGS, std::nullopt});
        const PlayerSettings before = h.game->player_settings();
        open_owner_screen(h, c.owner, Way::Key);
        h.settle();
        h.key(SDLK_SPACE);
        h.click(2, 2);
        h.frame();
        std::vector<std::string> changed = c.rows;
        changed[0] = c.owner == SettingOwner::Player ? "소리 내어 읽기: 꺼짐"
                                                     : "알림을 보여 주는 시간: 누를 때까지";
        EXPECT_EQ(settings(h)->rows(), changed);
        h.key(SDLK_ESCAPE);
        h.frame();
        EXPECT_EQ(settings(h), nullptr);
        EXPECT_EQ(h.game->player_settings(), before);
        EXPECT_EQ(read_file(h.player_dir() / PLAYER_SETTINGS_FILE), PREVIOUS_SETTINGS);
        if (c.owner == SettingOwner::Caregiver) {
            ASSERT_NE(h.game->top_screen<CaregiverScreen>(), nullptr) << "back in the area";
            h.settle();
            h.key(SDLK_ESCAPE);
            h.frame();
        }
        // Space on the menu still starts a game.
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    }
}

// A full disk, or a folder that cannot be made: either owner's choice plays
// for this session, and the area (for the caregiver's) and the menu say it
// could not be kept, until the next game.
TEST(EngineMenu, AChoiceThatCannotBeSavedPlaysAndIsSaidWhereItWasMade) {
    const std::string failed =
        "설정을 파일에 저장하지 못해 이번에만 이대로 합니다. 저장 공간이 가득 찼는지 확인해 "
        "주세요.";
    for (const OwnerCase& c : OWNER_CASES) {
        SCOPED_TRACE(c.name);
        EngineHarness h([](EngineOptions& o) {
            const fs::path blocked = o.log_dir->parent_path() / "blocked";
            write_file(blocked, "a file where the player's folder would be");
            o.player_data_dir = blocked / "player";
            // A Korean voice, so that reading aloud can be turned on.
            o.voice = Voice{[] { return true; }, [](const std::string&) {}, [] {}};
        });
        open_owner_screen(h, c.owner, Way::Key);
        ASSERT_NE(settings(h), nullptr);
        h.settle();
        h.key(SDLK_RIGHT);  // the first row's next value
        for (size_t i = 1; i < c.rows.size(); ++i) h.key(SDLK_DOWN);
        h.key(SDLK_RETURN);
        h.frame();
        EXPECT_EQ(settings(h), nullptr);
        if (c.owner == SettingOwner::Caregiver) {
            ASSERT_NE(h.game->caregiver_area(), nullptr);
            EXPECT_EQ(h.game->caregiver_area()->message(), failed);
            EXPECT_EQ(h.game->player_settings().feedback, FeedbackPace::Slow);
            h.settle();
            h.key(SDLK_ESCAPE);
            h.frame();
        } else {
            EXPECT_TRUE(h.game->player_settings().read_aloud);
        }
        ASSERT_EQ(h.game->caregiver_area(), nullptr);
        EXPECT_EQ(h.game->renderer().menu_note, failed);
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        EXPECT_EQ(h.game->renderer().menu_note, "") << "said until the next game";
    }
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
    for (size_t i = 1; i < settings(h)->rows().size(); ++i) {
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
    // A failed ASSERT ends only this helper and not the test that called it, so callers check what
    // they depend on again.
    ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    h.key(SDLK_RETURN);
    h.frame();
    h.settle();
    // Level 2 is still at its study screen here, so no answer has been given in it when the run
    // stops.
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
        // Levels count from 0, so 1 means level 2. After the restart this value can only come from
        // the file in the player's folder.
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
        // Only the one answer given since going on is counted; those from level 1 belong to the
        // first session's row.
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
    // Level index 19 is the twentieth and last level, so finishing it completes the game without
    // playing the nineteen before it.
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

// Either owner's settings screen at every window: the rows clear of the
// hint, which wraps rather than run off a narrow window, and each row's
// longest label whole in it.
TEST(EngineMenu, BothSettingsScreensFitEveryWindowTheGamePicks) {
    SdlSession sdl;
    const LanguageManager lang;
    for (const SettingOwner owner : {SettingOwner::Player, SettingOwner::Caregiver}) {
        const std::vector<const SettingRow*> table = setting_rows_of(owner);
        std::vector<std::string> longest;
        for (const SettingRow* row : table) {
            std::string label;
            for (const SettingValue& v : row->values) {
                const std::string text =
                    lang.get_text(row->label_key) + ": " + lang.get_text(v.label_key);
                if (text.size() > label.size()) label = text;
            }
            longest.push_back(label);
        }
        longest.push_back(lang.get_text("settings_save"));
        for (int width : {MIN_SCREEN_WIDTH, 1100, 1440}) {
            for (int height = MIN_SCREEN_HEIGHT; height <= 900; height += 17) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
                init_display_constants(width, height);
                SurfacePtr surface(
                    SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888));
                const UIRenderer ui(surface.get(), lang);
                const SettingsLayout l =
                    ui.settings_screen_layout(static_cast<int>(longest.size()));
                const Lines hint =
                    wrap_text(lang.get_text("settings_hint"), ui.font_small, width - 48);
                for (const std::string& line : hint) {
                    ASSERT_LE(ui.font_small.measure(line), width) << line;
                }
                const int hint_top = l.hint_y - static_cast<int>(hint.size() - 1) * ui.small_line -
                                     ui.font_small.height() / 2;
                ASSERT_EQ(l.rows.size(), longest.size());
                ASSERT_LT(l.rows.back().bottom(), hint_top);
                ASSERT_GT(l.rows.front().top(), l.title_y + ui.font_large.height() / 2);
                for (size_t i = 0; i < l.rows.size(); ++i) {
                    ASSERT_GE(l.rows[i].left(), 0);
                    ASSERT_LE(l.rows[i].right(), width);
                    ASSERT_GE(l.rows[i].h, ui.font_medium.height());
                    const Font& font = ui.menu_button_font(longest[i], l.rows[i]);
                    ASSERT_LE(font.measure(longest[i]) + 16, l.rows[i].w) << longest[i];
                }
            }
        }
    }
    init_display_constants(1440, 900);
}

TEST(EngineMenu, TheButtonsFitTheMenuAtEveryWindowTheGamePicks) {
    SdlSession sdl;
    const LanguageManager lang;
    // The widest labels: a two-digit level to go on from.
    std::string resume = lang.get_text("continue_from");
    // "{level}" is 7 characters long. If the text had no such placeholder, find would return npos
    // and replace would throw, failing the test.
    resume.replace(resume.find("{level}"), 7, "20");
    // Going on, the family's game, or both, beside the settings.
    const std::string family = lang.get_text("family_game_button");
    const std::string settings = lang.get_text("settings_button");
    // The settings label is last in each set. The checks below rely on that order: the last
    // rectangle is the settings button, those before it are the ways to go on.
    const std::vector<Lines> label_sets{
        {resume, settings}, {family, settings}, {resume, family, settings}};
    for (int width : {MIN_SCREEN_WIDTH, 1100, 1440}) {
        // Every third height and the last: the fonts step with the height.
        std::vector<int> heights;
        for (int height = MIN_SCREEN_HEIGHT; height < 900; height += 3) {
            heights.push_back(height);
        }
        // The loop above stops short of 900, so adding it here never doubles it.
        heights.push_back(900);
        for (int height : heights) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            // Comes before the renderer and the layout, because the fonts and SCREEN_HEIGHT follow
            // from this call.
            init_display_constants(width, height);
            SurfacePtr surface(
                SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888));
            const UIRenderer ui(surface.get(), lang);
            const MenuLayout m =
                menu_layout(ui.large_line, ui.medium_line, ui.small_line, SCREEN_HEIGHT);
            // The layout gives the middle of a text line, so half the font's height leads to its
            // edge: a 40-pixel line centred at 300 ends at 320.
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
                // Leaves out the last rectangle, the settings button, which sits elsewhere and has
                // its own checks below. The inner loop does run to the end, so each way to go on
                // is compared with it too.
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
                    // The label must leave 16 pixels over in total: a 300-pixel label needs a
                    // button at least 316 wide. Rectangles come in the order of the labels, so the
                    // same index fits both.
                    ASSERT_LE(font.measure(labels[i]) + 16, rects[i].w) << labels[i];
                }
            }
        }
    }
    // The display values are shared by the whole process and no fixture restores them here, so
    // they are set to the harness's default size.
    init_display_constants(1440, 900);
}

}  // namespace
}  // namespace hwirodam::test
