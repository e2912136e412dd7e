// The play screen: layout rectangles, content blocks, colour conversion and
// the picture loader.
#include "engine_harness.h"
#include "platform_utils.h"

#include <SDL_image.h>

#include <cmath>

namespace hwirodam::test {
namespace {

struct LayoutCase {
    int width;
    int height;
    // Goes to the game's parameters, while the number of options goes to the _layout call.
    int columns;
    int options;
    Rect board;
    Rect prompt;
    std::vector<Rect> expected;
};

TEST(PlayScreenLayout, WorkedExamples) {
    // The board is centred: (1440 - 1120) / 2 = 160, and (1100 - 1020) / 2 = 40 in the narrow
    // case.
    const Rect board900{160, 130, 1120, 280};
    // The prompt is inset by 28 on each side of the tall board, so 280 - 56 leaves 224; the low
    // board of 120 uses 14 and leaves 92.
    const Rect prompt900{188, 158, 1064, 224};
    // Options begin 26 below the board, 130 + 280 + 26 = 436, and are 24 apart. Four in one column
    // are 88 high, and the last ends at 772 + 88 = 860. Two columns split the width as 548 + 24 +
    // 548 = 1120. A single option ends at 562, so even a window 740 high keeps the tall board.
    const LayoutCase cases[] = {
        {1440,
         900,
         1,
         4,
         board900,
         prompt900,
         {{160, 436, 1120, 88}, {160, 548, 1120, 88}, {160, 660, 1120, 88}, {160, 772, 1120, 88}}},
        // 740 high: the board gives way to two prompt lines (46 each in the
        // medium font of 40) and the buttons keep their 88 and their gaps.
        {1440,
         740,
         1,
         4,
         {160, 130, 1120, 120},
         {174, 144, 1092, 92},
         {{160, 276, 1120, 88}, {160, 388, 1120, 88}, {160, 500, 1120, 88}, {160, 612, 1120, 88}}},
        {1100,
         740,
         1,
         4,
         {40, 130, 1020, 120},
         {54, 144, 992, 92},
         {{40, 276, 1020, 88}, {40, 388, 1020, 88}, {40, 500, 1020, 88}, {40, 612, 1020, 88}}},
        {1440,
         900,
         2,
         4,
         board900,
         prompt900,
         {{160, 436, 548, 126}, {732, 436, 548, 126}, {160, 586, 548, 126}, {732, 586, 548, 126}}},
        {1440, 900, 1, 1, board900, prompt900, {{160, 436, 1120, 126}}},
        {1440, 740, 1, 1, {160, 130, 1120, 280}, {188, 158, 1064, 224}, {{160, 436, 1120, 126}}},
        {1440, 810, 1, 1, {160, 130, 1120, 280}, {188, 158, 1064, 224}, {{160, 436, 1120, 126}}},
        {1440, 900, 1, 0, board900, prompt900, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " columns " +
                     std::to_string(c.columns) + " options " + std::to_string(c.options));
        // The window size reaches the layout through these shared display values, so they have to
        // be set before the engine is built and laid out.
        init_display_constants(c.width, c.height);
        // Keeps logs out of the development tree. Declared before the engine, it is destroyed
        // after it, so the directory lasts as long as the engine does.
        TempDir logs;
        EngineOptions options;
        options.log_dir = logs.path();
        ChoiceGame engine(GameParams{"t", "t", c.columns}, options);
        // Fills the rectangles in the run state directly; no frame has to be drawn first.
        engine._layout(c.options);
        EXPECT_EQ(engine.run_state().board_rect, c.board);
        EXPECT_EQ(engine.run_state().prompt_rect, c.prompt);
        EXPECT_EQ(engine.run_state().option_rects, c.expected);
    }
}

// Every desktop: the window the game picks, and all four options wholly in it.
TEST(PlayScreenLayout, AllFourOptionsFitEveryWindowTheGamePicks) {
    struct Desktop {
        int w, h;
        Rect usable;
    };
    const Desktop desktops[] = {
        {800, 600, {0, 0, 800, 600}},     {1024, 768, {0, 0, 1024, 768}},
        {1024, 768, {0, 27, 1024, 741}},  {1280, 800, {0, 0, 1280, 800}},
        {1280, 1024, {0, 0, 1280, 1024}}, {1366, 768, {0, 0, 1366, 768}},
        {1366, 768, {0, 0, 1366, 728}},   {1440, 900, {0, 0, 1440, 900}},
        {1600, 900, {0, 0, 1600, 860}},   {1920, 1080, {0, 0, 1920, 1080}},
        {2560, 1440, {0, 0, 2560, 1400}}, {640, 480, {0, 0, 640, 480}},
    };
    for (const Desktop& d : desktops) {
        // The window size comes from the same rule the game uses, so a change to that rule is
        // tested against the layout here.
        const auto [w, h] = get_optimal_screen_size(
            [d] {
                return std::optional(std::pair{d.w, d.h});
            },
            [d] { return std::optional(d.usable); });
        SCOPED_TRACE("desktop " + std::to_string(d.w) + "x" + std::to_string(d.h) + ", window " +
                     std::to_string(w) + "x" + std::to_string(h));
        for (int columns : {1, 2}) {
            init_display_constants(w, h);
            TempDir logs;
            EngineOptions options;
            options.log_dir = logs.path();
            ChoiceGame engine(GameParams{"t", "t", columns}, options);
            engine._layout(4);
            const auto& r = engine.run_state().option_rects;
            ASSERT_EQ(r.size(), 4u);
            // A button has to be at least 1.6 times the medium font high, rounded up: 64 for a
            // font of 40.
            const int min_h = static_cast<int>(std::ceil(1.6 * FONT_SIZE_MEDIUM));
            for (size_t i = 0; i < r.size(); ++i) {
                SCOPED_TRACE("columns " + std::to_string(columns) + " option " + std::to_string(i));
                EXPECT_GE(r[i].left(), 12);
                EXPECT_LE(r[i].right() + 12, w);
                EXPECT_GE(r[i].top(), engine.run_state().board_rect.bottom() + 12);
                EXPECT_LE(r[i].bottom() + 12, h) << "wholly inside with room to spare";
                EXPECT_GE(r[i].h, min_h);
                // Adding the column count gives the option directly below: with two columns option
                // 0 sits above option 2. The bottom row has none below it and is skipped.
                if (i + columns < r.size()) {
                    EXPECT_GE(r[i + columns].top() - r[i].bottom(), 12) << "the gap below";
                }
            }
            // The prompt keeps room for two lines of the medium font.
            EXPECT_GE(engine.run_state().prompt_rect.h, 2 * engine.renderer().medium_line);
            EXPECT_GE(engine.run_state().prompt_rect.y, engine.run_state().board_rect.y);
            EXPECT_LE(engine.run_state().prompt_rect.bottom(),
                      engine.run_state().board_rect.bottom());
        }
    }
}

// A missing key or a value of another kind gives "?", so the comparison fails with a readable
// message instead of following a null pointer.
std::string text_of(const StyleValue* v) {
    return v && v->kind == StyleValue::Kind::String ? v->s : "?";
}
// The result -1 marks a missing or differently typed value; the sizes, weights and paddings
// expected here are positive.
long long int_of(const StyleValue* v) { return v && v->kind == StyleValue::Kind::Int ? v->i : -1; }
double float_of(const StyleValue* v) { return v && v->kind == StyleValue::Kind::Float ? v->f : -1; }

void expect_style(const WebContentBlock& b, int font_size, int weight, int px, int py, double lh) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : b.style) keys.push_back(k);
    // Compares the complete list, so an extra, missing or reordered key fails too.
    EXPECT_EQ(keys, (std::vector<std::string>{"fontSize", "fontWeight", "color", "paddingX",
                                              "paddingY", "lineHeight"}));
    EXPECT_EQ(int_of(b.find("fontSize")), font_size);
    EXPECT_EQ(int_of(b.find("fontWeight")), weight);
    EXPECT_EQ(text_of(b.find("color")), "#32343e");
    EXPECT_EQ(int_of(b.find("paddingX")), px);
    EXPECT_EQ(int_of(b.find("paddingY")), py);
    // Has to be stored as a float, since float_of returns -1 for an integer value.
    EXPECT_DOUBLE_EQ(float_of(b.find("lineHeight")), lh);
}

TEST(PlayScreenBlocks, TrialFrameRecordsPromptThenFourOptionsTheSizeOfTheirButtons) {
    // With true as the third argument the harness records blocks; NativeBuildRecordsNothing leaves
    // it out and gets none.
    EngineHarness h(1440, 900, true);
    h.start_and_pass_study();
    h.frame();
    const auto blocks = h.game->_build_web_content_blocks();
    // A copy, so the comparison does not depend on what later frames do to the current trial.
    const Trial trial = *h.game->levels()->get_current_trial();
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].text, trial.prompt);
    EXPECT_EQ((Rect{blocks[0].x, blocks[0].y, blocks[0].w, blocks[0].h}),
              h.game->run_state().prompt_rect);
    expect_style(blocks[0], FONT_SIZE_MEDIUM, 800, 16, 10, 1.25);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const WebContentBlock& b = blocks[i + 1];
        EXPECT_EQ(b.text, trial.options[i]);
        // Block and button share one rectangle, so the text of the page lies exactly over the area
        // that reacts to a press.
        EXPECT_EQ((Rect{b.x, b.y, b.w, b.h}), h.game->run_state().option_rects[i]);
        expect_style(b, FONT_SIZE_MEDIUM, 800, 14, 8, 1.15);
    }
    // The list holds exactly this frame's blocks.
    h.frame();
    // Still five after another frame: the list is rebuilt for each frame, as otherwise it would
    // have grown to ten.
    EXPECT_EQ(h.game->_build_web_content_blocks().size(), 5u);
}

TEST(PlayScreenBlocks, StudyFrameRecordsTitleFactClosingAndHint) {
    EngineHarness h(1440, 900, true);
    // The Return key starts the game, and the next frame shows the study screen.
    h.key(SDLK_RETURN);
    h.frame();
    ASSERT_TRUE(h.game->level_study_active());
    const auto blocks = h.game->_build_web_content_blocks();
    ASSERT_EQ(blocks.size(), 4u);
    const StudyScreen& study = h.game->run_state().study_screens[0];
    EXPECT_EQ(blocks[0].text, "이것을 외워 두세요");
    EXPECT_EQ(blocks[1].text, study.lines[0]);
    EXPECT_EQ(blocks[2].text, "잠시 뒤에 다시 여쭤 보겠습니다.");
    EXPECT_EQ(blocks[3].text, "다 외우셨으면 화면을 누르거나 스페이스를 누르세요.");
    // The fact starts 10 below the title, 156 + 78 + 10 = 244. The closing line is two steps of 82
    // further down at 408, which leaves one empty row between them.
    const Rect rows[] = {
        {184, 156, 1072, 78}, {190, 244, 1060, 82}, {190, 408, 1060, 82}, {160, 806, 1120, 61}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((Rect{blocks[i].x, blocks[i].y, blocks[i].w, blocks[i].h}), rows[i]) << i;
    }
    expect_style(blocks[0], 49, 800, 16, 10, 1.25);
    expect_style(blocks[1], 49, 800, 16, 10, 1.25);
    expect_style(blocks[3], 34, 700, 16, 10, 1.25);
}

TEST(PlayScreenBlocks, StudyScreenAt740High) {
    EngineHarness h(1440, 740, true);
    h.key(SDLK_RETURN);
    h.frame();
    const auto blocks = h.game->_build_web_content_blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ((Rect{blocks[0].x, blocks[0].y, blocks[0].w, blocks[0].h}),
              (Rect{184, 156, 1072, 64}));
    // The same pattern with smaller steps: 156 + 64 + 10 = 230, and two steps of 68 lead to 366.
    EXPECT_EQ(blocks[1].y, 230);
    EXPECT_EQ(blocks[2].y, 366);
    EXPECT_EQ(blocks[1].h, 68);
    EXPECT_EQ((Rect{blocks[3].x, blocks[3].y, blocks[3].w, blocks[3].h}),
              (Rect{160, 646, 1120, 50}));
}

TEST(PlayScreenBlocks, StudyFittingShrinksLongContent) {
    struct Case {
        int lines;
        int step;
        int size;
    };
    // Up to six lines keep the step of 82. The next rows match 528 shared among the lines: 528 / 7
    // = 75, 528 / 8 = 66 and 528 / 12 = 44. Twenty lines would get 26, but the step stops at 42
    // and the font at 34. The font size need not fall with the step: it is 49 at 82 and 50 at 75.
    const Case cases[] = {{3, 82, 49}, {6, 82, 49},  {7, 75, 50},
                          {8, 66, 44}, {12, 44, 34}, {20, 42, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EngineHarness h(1440, 900, true);
        h.key(SDLK_RETURN);
        h.frame();
        StudyScreen screen{"제목", {}, ""};
        for (int i = 0; i < c.lines; ++i) {
            screen.lines.push_back("줄 " + std::to_string(i + 1));
        }
        // Replaces the content while the study screen is already showing; the following frame lays
        // out the new lines.
        EngineSeam::run(*h.game).study_screens = {screen};
        h.frame();
        const auto blocks = h.game->_build_web_content_blocks();
        // The two extra blocks are the title at the front and the hint at the end, so blocks[1] is
        // the first line.
        ASSERT_EQ(blocks.size(), static_cast<size_t>(c.lines + 2));
        EXPECT_EQ(blocks[1].h, c.step);
        // The distance between rows equals their height, so the lines follow each other without
        // gap or overlap.
        EXPECT_EQ(blocks[2].y - blocks[1].y, c.step);
        EXPECT_EQ(int_of(blocks[1].find("fontSize")), c.size);
    }
}

// Checks the study frame, the frame after the space key, and a direct call with real text, so the
// rule holds inside the recording method and not just in the drawing code.
TEST(PlayScreenBlocks, NativeBuildRecordsNothing) {
    EngineHarness h;
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty());
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty());
    h.game->_add_web_content_block({0, 0, 10, 10}, "x", {});
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty());
}

TEST(PlayScreenBlocks, EmptyTextRecordsNoBlock) {
    EngineHarness h(1440, 900, true);
    // No frame has been drawn, so the list starts empty and holds only what this test adds.
    h.game->_add_web_content_block({0, 0, 10, 10}, "", {});
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty());
    h.game->_add_web_content_block({1, 2, 3, 4}, "가", {});
    ASSERT_EQ(h.game->_build_web_content_blocks().size(), 1u);
    h.game->_reset_web_content_blocks();
    EXPECT_TRUE(h.game->_build_web_content_blocks().empty());
}

TEST(PlayScreenColours, CssColor) {
    EXPECT_EQ(_css_color(Color{50, 52, 62}), "#32343e");
    // The alpha of 222 is dropped, as the result has only the three colour channels.
    EXPECT_EQ(_css_color(Color{255, 255, 255, 222}), "#ffffff");
    // Each channel takes two digits with a leading zero: 0, 10 and 171 become 00, 0a and ab.
    EXPECT_EQ(_css_color(Color{0, 10, 171}), "#000aab");
    // A given CSS text is passed through unchanged; a colour value is turned into hex digits.
    EXPECT_EQ(_css_color(CssColorInput{std::nullopt, "rgba(1, 2, 3, 0.5)"}), "rgba(1, 2, 3, 0.5)");
    EXPECT_EQ(_css_color(CssColorInput{Color{1, 2, 3}, ""}), "#010203");
}

// Writes a w x h PNG filled with one colour into <base>/assets/icons.
void write_png(const std::filesystem::path& base, const std::string& name, int w, int h) {
    std::filesystem::create_directories(base / "assets" / "icons");
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    // A fatal assertion returns only from this helper, not from the calling test, which goes on
    // and fails when it loads the picture.
    ASSERT_EQ(IMG_SavePNG(s.get(), (base / "assets" / "icons" / name).c_str()), 0);
}

TEST(PlayScreenPictures, LoadIconScalesDownOnlyAndRemembersFailures) {
    SdlSession sdl;
    TempDir base;
    // Has to precede the loads, because load_icon then finds its files under this temporary base.
    set_resource_base_override(base.path());
    write_png(base.path(), "wide.png", 520, 260);
    write_png(base.path(), "small.png", 100, 50);

    // The second argument limits the size and the proportions stay: 520x260 becomes 260x130, and
    // 72x36 for a limit of 72. The later call returns this same surface, so a caller must not free
    // it.
    SDL_Surface* wide = load_icon("wide.png", 260);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->w, 260);
    EXPECT_EQ(wide->h, 130);
    EXPECT_EQ(load_icon("wide.png", 260), wide) << "cached per file and size";
    SDL_Surface* other = load_icon("wide.png", 72);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->w, 72);
    EXPECT_EQ(other->h, 36);

    SDL_Surface* small = load_icon("small.png", 260);
    ASSERT_NE(small, nullptr);
    // Smaller than the limit of 260, so the picture keeps its own size instead of being blown up.
    EXPECT_EQ(small->w, 100);
    EXPECT_EQ(small->h, 50);

    // The file does not exist yet. The failure is stored under name and size, so writing the file
    // afterwards does not change the answer for 256, while 72 is looked up anew.
    EXPECT_EQ(load_icon("late.png", 256), nullptr);
    write_png(base.path(), "late.png", 10, 10);
    EXPECT_EQ(load_icon("late.png", 256), nullptr) << "a failed key is not tried again";
    EXPECT_NE(load_icon("late.png", 72), nullptr) << "another size is another key";
    // This test has no fixture to clear the override, so it does so itself.
    set_resource_base_override(std::nullopt);
}

}  // namespace
}  // namespace hwirodam::test
