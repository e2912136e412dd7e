// The screens over the menu through real SDL events, as one table: each
// opens from the menu (the records and the caregiver's settings from the
// caregiver's area, behind the number) by its key, a mouse click and a
// finger on its button, starts no game, shows its first page, and goes back
// the way it came to the menu as ever, where a press starts a game.
#include "engine_harness.h"
#include "records_fixture.h"
#include "records_through_area.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

enum class Way { Key, Mouse, Finger };

void press(EngineHarness& h, const Rect& r, Way way) {
    if (way == Way::Finger) {
        h.tap(r);
    } else {
        h.click(r);
    }
    h.frame();
}

Uint32 mapped(SDL_Surface* s, Color c) { return SDL_MapRGB(s->format, c.r, c.g, c.b); }

struct ScreenCase {
    const char* name;
    SDL_Keycode key;
    // The game's options for this screen (the records' view wants a history).
    std::function<void(EngineOptions&)> setup;
    std::function<Rect(const ChoiceGame&)> button;
    std::function<bool(const ChoiceGame&)> up;
    // What it shows when it opens.
    std::function<void(EngineHarness&)> check;
    // The button that leaves it by a press; Escape leaves it by every way
    // when it has none.
    std::function<std::optional<Rect>(ChoiceGame&)> back;
    // Reached from the caregiver's area by this row, focused, rather than
    // from the menu; going back returns there first.
    AreaAction in_area = AreaAction::NONE;
};

Rect area_row(const ChoiceGame& g, AreaAction action) {
    for (const AreaWidget& w : g.caregiver_area()->widgets()) {
        if (w.action == action) return w.rect;
    }
    return {};
}

const ScreenCase SCREEN_CASES[] = {
    {"settings", SDLK_s, [](EngineOptions&) {},
     [](const ChoiceGame& g) { return g.menu_buttons().back(); },
     [](const ChoiceGame& g) { return g.top_screen<SettingsScreen>() != nullptr; },
     [](EngineHarness& h) {
         EXPECT_EQ(h.game->top_screen<SettingsScreen>()->rows().at(0), "소리 내어 읽기: 꺼짐");
     },
     [](ChoiceGame&) { return std::optional<Rect>(); }},
    {"records", SDLK_RETURN,
     [](EngineOptions& o) {
         write_fixture_answers(*o.log_dir / answers_file_name("velnor_33_spaced_retrieval"));
         o.records_today = FIXTURE_TODAY;
         o.open_report = [](const std::filesystem::path&) { return true; };
     },
     [](const ChoiceGame& g) { return area_row(g, AreaAction::RECORDS); },
     [](const ChoiceGame& g) { return g.top_screen<RecordsScreen>() != nullptr; },
     [](EngineHarness& h) {
         ASSERT_NE(h.game->records_model(), nullptr);
         EXPECT_EQ(h.game->records_model()->facts.size(), 3U);
         // The view's first page: the weeks' bars, with its buttons.
         EXPECT_EQ(h.game->top_screen<RecordsScreen>()->page(), 0);
         const RecordsLayout l = records_layout_for(h.game->renderer());
         SDL_Surface* frame = EngineSeam::frame(*h.game);
         EXPECT_EQ(pixel_at(frame, l.buttons[0].x + 1, l.buttons[0].centery()),
                   mapped(frame, COLORS.PANEL_BORDER));
     },
     [](ChoiceGame& g) {
         return std::optional<Rect>(
             records_layout_for(g.renderer()).buttons[static_cast<size_t>(RecordsButton::Back)]);
     },
     AreaAction::RECORDS},
    {"caregiver's settings", SDLK_RETURN, [](EngineOptions&) {},
     [](const ChoiceGame& g) { return area_row(g, AreaAction::METHOD_SETTINGS); },
     [](const ChoiceGame& g) {
         const auto* s = g.top_screen<SettingsScreen>();
         return s != nullptr && s->owner() == SettingOwner::Caregiver;
     },
     [](EngineHarness& h) {
         EXPECT_EQ(h.game->top_screen<SettingsScreen>()->rows().at(0),
                   "알림을 보여 주는 시간: 잠깐");
     },
     [](ChoiceGame&) { return std::optional<Rect>(); }, AreaAction::METHOD_SETTINGS},
    {"caregiver's area", SDLK_g, [](EngineOptions&) {},
     [](const ChoiceGame& g) { return g.caregiver_button().value_or(Rect{}); },
     [](const ChoiceGame& g) { return g.top_screen<CaregiverScreen>() != nullptr; },
     [](EngineHarness& h) {
         ASSERT_NE(h.game->caregiver_area(), nullptr);
         EXPECT_EQ(h.game->caregiver_area()->screen(), CaregiverArea::Screen::NUMBER);
         // Small, and across the title's row from the settings.
         const Rect button = *h.game->caregiver_button();
         EXPECT_LT(button.h, h.game->menu_buttons().back().h);
         EXPECT_LT(button.right(), h.game->menu_buttons().back().left());
     },
     [](ChoiceGame&) { return std::optional<Rect>(); }},
};

TEST(ScreensOverTheMenu, OpenByKeyMouseAndFingerStartNoGameAndGoBackTheSameWay) {
    for (const ScreenCase& c : SCREEN_CASES) {
        for (Way way : {Way::Key, Way::Mouse, Way::Finger}) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            EngineHarness h(c.setup);
            h.frame();
            h.settle();
            if (c.in_area != AreaAction::NONE) {
                focus_area_row(h, c.in_area);
                h.settle();
            }
            const Rect button = c.button(*h.game);
            ASSERT_GT(button.w, 0) << "the menu has the button";
            SDL_Surface* frame = EngineSeam::frame(*h.game);
            EXPECT_EQ(pixel_at(frame, button.x + 1, button.centery()),
                      mapped(frame, COLORS.PANEL_BORDER))
                << "the menu shows the button";
            if (way == Way::Key) {
                h.key(c.key);
                h.frame();
            } else {
                press(h, button, way);
            }
            ASSERT_TRUE(c.up(*h.game));
            EXPECT_EQ(h.game->run_state().state, GameState::MENU) << "no game was started";
            EXPECT_FALSE(h.game->session_log().active);
            c.check(h);
            h.settle();
            const std::optional<Rect> back = c.back(*h.game);
            if (way == Way::Key || !back) {
                h.key(SDLK_ESCAPE);
                h.frame();
            } else {
                press(h, *back, way);
            }
            EXPECT_FALSE(c.up(*h.game));
            if (c.in_area != AreaAction::NONE) {
                // Back in the area, then out of it to the menu.
                ASSERT_TRUE(h.game->top_screen<CaregiverScreen>());
                h.settle();
                h.key(SDLK_ESCAPE);
                h.frame();
                ASSERT_FALSE(h.game->top_screen<CaregiverScreen>());
            }
            EXPECT_EQ(h.game->run_state().state, GameState::MENU);
            EXPECT_FALSE(h.game->session_log().active);
            EXPECT_EQ(h.game->player_settings(), PlayerSettings{}) << "nothing was saved";
            // The menu as ever: a press elsewhere starts the game.
            h.settle();
            h.click(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
            h.frame();
            EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
        }
    }
}

}  // namespace
}  // namespace hwirodam::test
