// The screen renderer: placement arithmetic by tables, then real drawing on
// XRGB surfaces read back pixel by pixel.
#include "ui.h"
#include "constants.h"
#include "language.h"
#include "platform_utils.h"
#include "surface_draw.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

// ---- Surface helpers -------------------------------------------------------

SurfacePtr make_surface(int w, int h, Color fill) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888));
    // SDL_MapRGB needs the surface's own format, so the fill has to wait until creation has
    // succeeded.
    if (s) SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, fill.r, fill.g, fill.b));
    return s;
}

// Takes the size in force at the call, so init_display_constants has to run first whenever a test
// changes the size.
SurfacePtr make_screen(Color fill = COLORS.BACKGROUND) {
    return make_surface(SCREEN_WIDTH, SCREEN_HEIGHT, fill);
}

SurfacePtr copy_of(SDL_Surface* s) { return SurfacePtr(SDL_DuplicateSurface(s)); }

Color pixel(SDL_Surface* s, int x, int y) {
    // The row is found by byte offset because pitch is a byte count and may exceed four times the
    // width; after that the row is read as 32-bit pixels.
    const auto* row =
        static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Color c;
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
}

std::string describe(Color c) {
    std::ostringstream out;
    out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    return out.str();
}

// Pixels that differ between two surfaces of the same size, with the first one.
struct Difference {
    int count = 0;
    int first_x = -1;
    int first_y = -1;
};

// Walks row by row, so the first difference kept is the topmost one and, within its row, the
// leftmost. The loops use the size of `a`, so `b` must be at least as large.
Difference compare(SDL_Surface* a, SDL_Surface* b) {
    Difference d;
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (pixel(a, x, y) != pixel(b, x, y)) {
                if (d.count == 0) {
                    d.first_x = x;
                    d.first_y = y;
                }
                ++d.count;
            }
        }
    }
    return d;
}

// The do-while wrapper makes the macro a single statement that takes a semicolon. Keeping the
// result in a variable lets the failure message name the first position without comparing twice.
#define EXPECT_SAME_PIXELS(a, b)                                                      \
    do {                                                                              \
        const Difference diff_ = compare((a), (b));                                   \
        EXPECT_EQ(diff_.count, 0) << "first difference at (" << diff_.first_x << ", " \
                                  << diff_.first_y << ")";                            \
    } while (0)

// Bounding box of the pixels in `region` whose colour is not `background`.
std::optional<Rect> ink_bounds(SDL_Surface* s, const Rect& region, Color background) {
    // The bounds start inside out, with x0 and y0 past the far edges and x1 and y1 before the near
    // ones, so the first inked pixel sets all four. If none turns up, x1 stays below x0 and the
    // result is nullopt.
    int x0 = region.right(), y0 = region.bottom(), x1 = region.x - 1, y1 = region.y - 1;
    for (int y = region.y; y < region.bottom(); ++y) {
        for (int x = region.x; x < region.right(); ++x) {
            if (pixel(s, x, y) == background) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < x0) return std::nullopt;
    // x1 and y1 are the last inked column and row, hence the added 1: ink from column 10 to column
    // 14 is 5 wide.
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Draws `text` by centre at (W / 2, cy), as a reference to compare against.
void reference_center(SDL_Surface* s, const Font& font, const std::string& text, int cy,
                      Color color) {
    SurfacePtr image = font.render(text, color);
    // The halves are rounded down separately, as the comparisons expect of the renderer: an image
    // 101 wide on a 1440 screen starts at 720 - 50 = 670.
    blit_at(s, image.get(), SCREEN_WIDTH / 2 - image->w / 2, cy - image->h / 2);
}

std::map<std::string, std::string> catalogue_without(const std::string& key) {
    // A copy is changed, so TRANSLATIONS stays whole for the other tests.
    std::map<std::string, std::string> table = TRANSLATIONS;
    table.erase(key);
    return table;
}

std::map<std::string, std::string> catalogue_with(const std::string& key, const std::string& text) {
    std::map<std::string, std::string> table = TRANSLATIONS;
    // Assignment through [] replaces an entry that exists, where insert would keep the old text.
    table[key] = text;
    return table;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { init_display_constants(1440, 900); }
    // The display constants are global, so a size chosen inside a test would carry over into the
    // next one without this reset.
    void TearDown() override { init_display_constants(1440, 900); }

    test::SdlSession sdl;
    LanguageManager lang;
};

// ---- Placement arithmetic --------------------------------------------------

TEST(UiLayout, MenuLayoutStacksFromTopAndBottom) {
    struct Case {
        int L, M, S, H;
        MenuLayout expected;
    };
    // The numbers are line centres. In the first case the title is at 90 + 77/2 = 128 and the
    // subtitle at 128 + 38 + 19 + 28 = 213. From the bottom, 900 - 40 - 19 = 841, then 841 - (39 +
    // 19) = 783, then 783 - (19 + 19 + 28) = 717. The research text sits two gaps above that line:
    // 717 - (28 + 2 * 19 + 19) = 632.
    const Case cases[] = {
        // gap from the small line: max(14, 39 / 2) = 19
        {77, 56, 39, 900, {19, 128, 213, 841, 783, 717, 632}},
        // odd line sizes are halved downward; gap max(14, 15) = 15
        {63, 47, 31, 810, {15, 121, 190, 755, 709, 656, 588}},
        // a small line below 28 keeps the floor gap of 14
        {60, 44, 20, 740, {14, 120, 186, 690, 656, 610, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.L << " M=" << c.M << " S=" << c.S);
        const MenuLayout m = menu_layout(c.L, c.M, c.S, c.H);
        EXPECT_EQ(m.gap, c.expected.gap);
        EXPECT_EQ(m.title_y, c.expected.title_y);
        EXPECT_EQ(m.subtitle_y, c.expected.subtitle_y);
        EXPECT_EQ(m.press_i_y, c.expected.press_i_y);
        EXPECT_EQ(m.controls_y, c.expected.controls_y);
        EXPECT_EQ(m.press_space_y, c.expected.press_space_y);
        EXPECT_EQ(m.paper_basis_y, c.expected.paper_basis_y);
    }
}

TEST(UiLayout, PaperBasisShownOnlyForARealText) {
    struct Case {
        std::string text;
        bool shown;
    };
    // Hidden are just the empty text and the exact key name. A trailing space makes the key a
    // different text, and a lone space counts as text too, so nothing is trimmed before the test.
    const Case cases[] = {
        {PAPER_BASIS, true},    {"", false}, {"paper_basis", false},
        {"paper_basis ", true}, {" ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shows_paper_basis(c.text), c.shown) << "[" << c.text << "]";
    }
}

TEST(UiLayout, TopBarHeightAndRows) {
    struct Case {
        int left, right, M, S;
        int rows, height;
    };
    const Case cases[] = {
        {1, 0, 56, 39, 1, 90},   // max(56 + 34, 45 + 26)
        {2, 0, 56, 39, 2, 116},  // max(90, 2 * 45 + 26)
        {0, 0, 56, 39, 1, 90},   // no lines still make one row
        {1, 2, 56, 39, 2, 116},  // the right side can decide
        {3, 1, 40, 20, 3, 104},  // max(74, 3 * 26 + 26)
        {1, 0, 30, 40, 1, 72},   // a large small line wins: 46 + 26
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " left, " << c.right << " right");
        // At width 1440 the bar is inset by 20 on both sides, giving 1400. Text starts 24 further
        // in, at 44 on the left and 1420 - 24 = 1396 on the right, and the first line lies 13
        // below the bar's top, at 29. The centre line may take 1440 - 420 = 1020.
        const TopBarLayout t = top_bar_layout(c.left, c.right, c.M, c.S, 1440);
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(top_bar_height(c.rows, c.M, c.S), c.height);
        EXPECT_EQ(t.bar, (Rect{20, 16, 1400, c.height}));
        EXPECT_EQ(t.line_step, c.S + 6);
        EXPECT_EQ(t.lines_top, 29);
        EXPECT_EQ(t.left_x, 44);
        EXPECT_EQ(t.right_x, 1396);
        EXPECT_EQ(t.center, (Point{720, 16 + c.height / 2}));
        EXPECT_EQ(t.center_max_width, 1020);
    }
    // Odd sizes round down: the centre is 1101 / 2 = 550, and the height 45 + 34 = 79 puts the
    // middle row at 16 + 39. The small line asks for just 37 + 26 = 63, so the medium line
    // decides.
    const TopBarLayout narrow = top_bar_layout(1, 0, 45, 31, 1101);
    EXPECT_EQ(narrow.bar, (Rect{20, 16, 1061, 79}));
    EXPECT_EQ(narrow.right_x, 1057);
    EXPECT_EQ(narrow.center, (Point{550, 16 + 39}));
}

TEST(UiLayout, CenterLineGoesSmallOnlyWhenStrictlyWider) {
    struct Case {
        int width, screen_width;
        bool small;
    };
    // The limit is the screen width less 420, so 1020 at 1440 and 680 at 1100. A line exactly that
    // wide keeps the medium font.
    const Case cases[] = {
        {1020, 1440, false}, {1021, 1440, true}, {0, 1440, false},
        {680, 1100, false},  {681, 1100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(center_line_needs_small_font(c.width, c.screen_width), c.small)
            << c.width << " on " << c.screen_width;
    }
}

TEST(UiLayout, FeedbackCenter) {
    EXPECT_EQ(feedback_center(56, 1440, 900), (Point{720, 848}));
    EXPECT_EQ(feedback_center(45, 1101, 740), (Point{550, 694}));
}

TEST(UiLayout, OverlayLayout) {
    struct Case {
        int L, M, S, H, lines;
        int title_y;
        std::vector<int> line_ys;
        int footer_y;
    };
    // The block of title, gap and lines is centred as a whole. With two lines it is 77 + 20 + 2 *
    // 68 = 233 high, so the title's centre is 450 - 116 + 38 = 372. The lines follow at 372 + 38 +
    // 20 + 28 = 458 and, 68 further, 526; the footer is 39 below the next free line position, 594
    // + 39 = 633.
    const Case cases[] = {
        // the game's one line: title at H/2 - (L + M + 32)/2 + L/2
        {77, 56, 39, 900, 1, 406, {492}, 599},
        // no lines: footer L/2 + 20 + M/2 + S below the title
        {77, 56, 39, 900, 0, 440, {}, 565},
        {77, 56, 39, 900, 2, 372, {458, 526}, 633},
        {63, 46, 32, 741, 1, 331, {405}, 495},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, H=" << c.H);
        const OverlayLayout o = overlay_layout(c.L, c.M, c.S, c.H, c.lines);
        EXPECT_EQ(o.title_y, c.title_y);
        EXPECT_EQ(o.line_ys, c.line_ys);
        EXPECT_EQ(o.footer_y, c.footer_y);
    }
    // After the last level there is no next one to announce, so the flag selects another footer
    // text.
    EXPECT_EQ(level_complete_footer_key(false), "next_level");
    EXPECT_EQ(level_complete_footer_key(true), "press_space");
}

TEST(UiLayout, LicenseLayoutAndVisibleBand) {
    // 30 above the title plus half a large line, rounded down: 30 + 38 = 68 and 30 + 31 = 61.
    EXPECT_EQ(license_title_y(77), 68);
    EXPECT_EQ(license_title_y(62), 61);
    // The first argument is the title's lower edge, 106, and the text starts 20 below it. The
    // limit is 900 - 2 * 39 - 20 = 802, the wrap width 1440 less 48 on both sides, and the
    // footer's centre 900 - 19 - 16 = 865.
    const LicenseLayout l = license_layout(106, 39, 1440, 900);
    EXPECT_EQ(l.line_step, 45);
    EXPECT_EQ(l.top, 126);
    EXPECT_EQ(l.bottom_limit, 802);
    EXPECT_EQ(l.left, 48);
    EXPECT_EQ(l.wrap_width, 1344);
    EXPECT_EQ(l.footer_y, 865);

    struct Case {
        int offset, index;
        long long y;
        bool visible;
    };
    const Case cases[] = {
        {0, 0, 126, true},
        {0, 15, 801, true},
        {0, 16, 846, false},
        {3, 2, 81, false},
        {3, 3, 126, true},
        {-1, 0, 171, true},
        {0x7fffffff, 0, 126 - 45LL * 0x7fffffff, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " line " << c.index);
        EXPECT_EQ(license_line_top(l, c.offset, c.index), c.y);
        EXPECT_EQ(license_line_visible(l, c.y), c.visible);
    }
    // Both ends of the band are inside it.
    EXPECT_FALSE(license_line_visible(l, 125));
    EXPECT_TRUE(license_line_visible(l, 126));
    EXPECT_TRUE(license_line_visible(l, 802));
    EXPECT_FALSE(license_line_visible(l, 803));
}

// ---- Construction and centred text -----------------------------------------

TEST_F(UiTest, OpensThreeFontsAtTheDisplaySizes) {
    struct Case {
        int w, h, large, medium, small;
    };
    // The fonts are opened when the renderer is constructed, so the display size has to be set
    // before that for the expected point sizes to come out.
    for (const Case& c : {Case{1440, 900, 67, 49, 34}, Case{1100, 740, 55, 40, 28}}) {
        init_display_constants(c.w, c.h);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        EXPECT_EQ(ui.screen, screen.get());
        // Comparing addresses shows that the renderer refers to the caller's manager instead of a
        // copy, so the manager must outlive it.
        EXPECT_EQ(&ui.lang, &lang);
        EXPECT_EQ(ui.font_large.size(), c.large);
        EXPECT_EQ(ui.font_medium.size(), c.medium);
        EXPECT_EQ(ui.font_small.size(), c.small);
        EXPECT_EQ(ui.large_line, ui.font_large.line_size());
        EXPECT_EQ(ui.medium_line, ui.font_medium.line_size());
        EXPECT_EQ(ui.small_line, ui.font_small.line_size());
        EXPECT_GT(ui.small_line, 0);
        EXPECT_LT(ui.small_line, ui.medium_line);
        EXPECT_LT(ui.medium_line, ui.large_line);
        // The field stays empty until a top bar has been drawn.
        EXPECT_FALSE(ui.header_bottom.has_value());
    }
}

TEST_F(UiTest, CenterTextReturnsThePlacedRectangle) {
    for (const std::string& text : {std::string("휘로담"), std::string("I"), std::string("")}) {
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        const int w = ui.font_medium.measure(text);
        const int h = ui.font_medium.height();
        const Rect placed = ui._center_text(ui.font_medium, text, 301, COLORS.BLACK);
        // The rectangle is that of the text image, not of its ink: the empty string still gets the
        // font's height, with a width of 0 and its left edge at 720.
        EXPECT_EQ(placed, (Rect{720 - w / 2, 301 - h / 2, w, h})) << "[" << text << "]";
        const auto ink = ink_bounds(screen.get(), Rect{0, 0, 1440, 900}, COLORS.BACKGROUND);
        if (text.empty()) {
            EXPECT_FALSE(ink.has_value());
        } else {
            ASSERT_TRUE(ink.has_value());
            // Glyphs may leave free space around them inside the image, so the ink is checked to
            // lie within the rectangle and not to equal it. right() and bottom() are one past the
            // last pixel on both sides of the comparison.
            EXPECT_GE(ink->left(), placed.left());
            EXPECT_LE(ink->right(), placed.right());
            EXPECT_GE(ink->top(), placed.top());
            EXPECT_LE(ink->bottom(), placed.bottom());
        }
    }
}

// ---- Top bar ---------------------------------------------------------------

TEST_F(UiTest, TopBarHeightReadOffItsOutline) {
    struct Case {
        int w, h;
        Lines left;
        std::optional<Lines> right;
        int rows;
    };
    // The longer side sets the row count: three lines on the right beat one on the left. An empty
    // right list counts the same as none, and no lines at all still give one row.
    const Case cases[] = {
        {1440, 900, {"단계 1"}, std::nullopt, 1},
        {1440, 900, {"단계 1", "문항 2 / 12"}, std::nullopt, 2},
        {1440, 900, {}, std::nullopt, 1},
        {1440, 900, {"단계 1"}, Lines{"점수 3", "둘째 줄", "셋째 줄"}, 3},
        {1100, 740, {"단계 1", "문항 2 / 12"}, Lines{}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows at " << c.w << "x" << c.h);
        init_display_constants(c.w, c.h);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        ui.draw_top_bar(c.left, std::nullopt, c.right);

        const int S = ui.small_line;
        const int M = ui.medium_line;
        // The expected height is worked out here from the font's line sizes, without
        // top_bar_layout. With M = 56 and S = 39 one row gives max(90, 71) = 90, and three rows
        // give 3 * 45 + 26 = 161.
        const int height = std::max(M + 34, (S + 6) * c.rows + 26);
        const int bottom = 16 + height;
        const int mid = c.w / 2;
        SDL_Surface* s = screen.get();
        // The centre column holds no text, since no centre line is passed, so going down it meets
        // background, two rows of border, then white, and the same in reverse at the lower edge.
        EXPECT_EQ(pixel(s, mid, 15), COLORS.BACKGROUND);
        EXPECT_EQ(pixel(s, mid, 16), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, mid, 17), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, mid, 18), COLORS.WHITE);
        EXPECT_EQ(pixel(s, mid, bottom - 3), COLORS.WHITE);
        EXPECT_EQ(pixel(s, mid, bottom - 2), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, mid, bottom - 1), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, mid, bottom), COLORS.BACKGROUND);
        // Left and right edges at the bar's middle row.
        const int row = 16 + height / 2;
        EXPECT_EQ(pixel(s, 19, row), COLORS.BACKGROUND);
        EXPECT_EQ(pixel(s, 20, row), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, c.w - 21, row), COLORS.PANEL_BORDER);
        EXPECT_EQ(pixel(s, c.w - 20, row), COLORS.BACKGROUND);
        ASSERT_TRUE(ui.header_bottom.has_value());
        EXPECT_EQ(*ui.header_bottom, bottom);
    }
}

TEST_F(UiTest, TopBarSideLinesSitAtTheirCorners) {
    SurfacePtr screen = make_screen();
    UIRenderer ui(screen.get(), lang);
    const Lines left{"단계 3", "문항 4 / 12"};
    const Lines right{"점수 2", "더 긴 오른쪽 줄"};
    ui.draw_top_bar(left, std::string("알맞은 답을 골라 주세요."), right);

    // The reference is put together from the drawing primitives in the order bar, outline, texts,
    // because a later fill would cover what was drawn before.
    SurfacePtr expected = make_screen();
    const int step = ui.small_line + 6;
    const int height = std::max(ui.medium_line + 34, step * 2 + 26);
    const Rect bar{20, 16, 1400, height};
    fill_rounded_rect(expected.get(), bar, COLORS.WHITE, 18);
    outline_rounded_rect(expected.get(), bar, COLORS.PANEL_BORDER, 18, 2);
    for (int i = 0; i < 2; ++i) {
        SurfacePtr l = ui.font_small.render(left[i], COLORS.BLACK);
        blit_at(expected.get(), l.get(), 44, 29 + i * step);
        SurfacePtr r = ui.font_small.render(right[i], COLORS.BLACK);
        // Right-hand lines end at 1396 whatever their length, so the start is that column less the
        // width of the rendered line.
        blit_at(expected.get(), r.get(), 1396 - r->w, 29 + i * step);
    }
    SurfacePtr center = ui.font_medium.render("알맞은 답을 골라 주세요.", COLORS.HEADER);
    blit_at(expected.get(), center.get(), 720 - center->w / 2, 16 + height / 2 - center->h / 2);
    EXPECT_SAME_PIXELS(screen.get(), expected.get());
    EXPECT_EQ(ui.header_bottom, 16 + height);
}

TEST_F(UiTest, TopBarEmptyRightListAndEmptyCentreDrawNothingExtra) {
    SurfacePtr plain = make_screen();
    UIRenderer ui_plain(plain.get(), lang);
    ui_plain.draw_top_bar({"단계 1"}, std::nullopt, std::nullopt);

    // An empty centre string and an empty right list have to give the same picture as leaving both
    // out.
    SurfacePtr with_empties = make_screen();
    UIRenderer ui(with_empties.get(), lang);
    ui.draw_top_bar({"단계 1"}, std::string(""), Lines{});
    EXPECT_SAME_PIXELS(with_empties.get(), plain.get());

    // The bar is redrawn on each call and header_bottom follows the last one.
    ui.draw_top_bar({"a", "b", "c"}, std::nullopt, std::nullopt);
    // Three rows first, then one: the second value has to fall again, which shows that the bottom
    // is set anew by each call and not kept at its maximum.
    EXPECT_EQ(*ui.header_bottom, 16 + std::max(ui.medium_line + 34, (ui.small_line + 6) * 3 + 26));
    ui.draw_top_bar({"a"}, std::nullopt, std::nullopt);
    EXPECT_EQ(*ui.header_bottom, 16 + top_bar_height(1, ui.medium_line, ui.small_line));
}

// The centre line is judged by its width in the medium font against W - 420.
// The screen width is chosen around a measured line, so the boundary is exact.
TEST_F(UiTest, CentreLineSwitchesToSmallFontOnePixelPastTheLimit) {
    const std::string line = "알맞은 답을 골라 주세요. 다 외우셨으면 누르세요.";
    // The fonts are loaded here before any renderer exists, because the screen widths below are
    // derived from the measured line.
    Font medium = load_ui_font(FONT_SIZE_MEDIUM);
    Font small = load_ui_font(FONT_SIZE_SMALL);
    const int medium_width = medium.measure(line);
    // The boundary is exact only if the measured width is also the width of the rendered image.
    ASSERT_EQ(medium.render(line, COLORS.HEADER)->w, medium_width);
    // Both widths to be tried must lie from 1100 to 1440, or the renderer would be tested at a
    // size outside the range used in these tests.
    ASSERT_GE(medium_width + 419, 1100);
    ASSERT_LE(medium_width + 420, 1440);
    const int small_width = small.measure(line);
    // The small rendering has to be over a tenth narrower, so that the ink check below, which
    // accepts widths above nine tenths, can tell the two fonts apart.
    ASSERT_LT(small_width, medium_width * 9 / 10);

    struct Case {
        int screen_width;
        bool small;
    };
    // At width + 420 the limit equals the line and the medium font stays; one pixel less on the
    // screen lowers the limit to width - 1, and the line is too wide.
    for (const Case& c : {Case{medium_width + 420, false}, Case{medium_width + 419, true}}) {
        SCOPED_TRACE(testing::Message() << "W = " << c.screen_width);
        init_display_constants(c.screen_width, 900);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        ui.draw_top_bar({}, line, std::nullopt);

        const int height = top_bar_height(1, ui.medium_line, ui.small_line);
        // Starts below the two border rows (16 + 2 = 18) and is 4 lower than the bar, so neither
        // border counts as ink. The 20 columns left out at both ends keep the rounded corners away
        // as well.
        const Rect inside{40, 18, c.screen_width - 80, height - 4};
        const auto ink = ink_bounds(screen.get(), inside, COLORS.WHITE);
        ASSERT_TRUE(ink.has_value());
        const Font& chosen = c.small ? ui.font_small : ui.font_medium;
        // Ink spans almost the chosen font's width and stays within its image.
        EXPECT_LE(ink->w, chosen.measure(line));
        EXPECT_GT(ink->w, chosen.measure(line) * 9 / 10);
        EXPECT_LE(ink->h, chosen.height());

        SurfacePtr expected = make_screen();
        const Rect bar{20, 16, c.screen_width - 40, height};
        fill_rounded_rect(expected.get(), bar, COLORS.WHITE, 18);
        outline_rounded_rect(expected.get(), bar, COLORS.PANEL_BORDER, 18, 2);
        SurfacePtr image = chosen.render(line, COLORS.HEADER);
        blit_at(expected.get(), image.get(), c.screen_width / 2 - image->w / 2,
                16 + height / 2 - image->h / 2);
        EXPECT_SAME_PIXELS(screen.get(), expected.get());
    }
}

// ---- Feedback toast --------------------------------------------------------

TEST_F(UiTest, FeedbackToastFramesTheTextInItsColour) {
    struct Case {
        int w, h;
        std::string text;
        Color color;
    };
    const Case cases[] = {
        {1440, 900, "맞았습니다.", COLORS.SUCCESS},
        {1100, 740, "괜찮습니다. 천천히 다시 떠올려 보세요.", COLORS.ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        init_display_constants(c.w, c.h);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        ui.draw_feedback(c.text, c.color);

        const int tw = ui.font_medium.measure(c.text);
        const int th = ui.font_medium.height();
        // The toast's centre is worked out from the medium line size, while the text rectangle
        // below uses the font's height; the two numbers are read separately from the renderer and
        // its font.
        const int cy = c.h - ui.medium_line / 2 - 24;
        const Rect text_rect{c.w / 2 - tw / 2, cy - th / 2, tw, th};
        // The frame leaves 20 on the left and right of the text and 12 above and below, so the
        // padding adds 40 to the width and 24 to the height.
        const Rect toast{text_rect.x - 20, text_rect.y - 12, tw + 40, th + 24};
        SDL_Surface* s = screen.get();
        const int row = toast.centery();
        const int col = toast.centerx();
        EXPECT_EQ(pixel(s, toast.left() - 1, row), COLORS.BACKGROUND);
        // The border is three pixels thick on all four sides, probed along the middle row and
        // column, where the corners are not in the way.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pixel(s, toast.left() + i, row), c.color);
            EXPECT_EQ(pixel(s, toast.right() - 1 - i, row), c.color);
            EXPECT_EQ(pixel(s, col, toast.top() + i), c.color);
            EXPECT_EQ(pixel(s, col, toast.bottom() - 1 - i), c.color);
        }
        EXPECT_EQ(pixel(s, toast.left() + 3, row), COLORS.WHITE);
        EXPECT_EQ(pixel(s, col, toast.top() + 3), COLORS.WHITE);
        EXPECT_EQ(pixel(s, toast.right(), row), COLORS.BACKGROUND);
        EXPECT_EQ(pixel(s, col, toast.top() - 1), COLORS.BACKGROUND);
        EXPECT_EQ(pixel(s, col, toast.bottom()), COLORS.BACKGROUND);
        // The text sits inside its own rectangle, in the toast's colour family.
        const auto ink = ink_bounds(s, toast.inflate(-32, -8), COLORS.WHITE);
        ASSERT_TRUE(ink.has_value());
        EXPECT_GE(ink->left(), text_rect.left());
        EXPECT_LE(ink->right(), text_rect.right());
        EXPECT_GE(ink->top(), text_rect.top());
        EXPECT_LE(ink->bottom(), text_rect.bottom());
        // A toast leaves the bar's bottom edge unset; drawing the top bar is what gives it a
        // value.
        EXPECT_FALSE(ui.header_bottom.has_value());
    }
}

// ---- Completion overlays ---------------------------------------------------

// White at alpha 222 over `under`, allowing one step of rounding.
void expect_veiled(Color seen, Color under) {
    // The share of white is 222 / 255, so black becomes 222, white stays 255, and a channel of 100
    // becomes 100 + 155 * 222 / 255, about 234.9.
    auto blend = [](int dst) { return dst + (255 - dst) * 222.0 / 255.0; };
    EXPECT_NEAR(seen.r, blend(under.r), 1.0) << describe(seen);
    EXPECT_NEAR(seen.g, blend(under.g), 1.0) << describe(seen);
    EXPECT_NEAR(seen.b, blend(under.b), 1.0) << describe(seen);
}

TEST_F(UiTest, OverlayVeilsTheWholeScreen) {
    struct Case {
        Color under;
    };
    // The dark case tells alpha 222 apart from an opaque veil.
    for (const Case& c : {Case{COLORS.BACKGROUND}, Case{COLORS.BLACK}, Case{COLORS.ERROR}}) {
        SCOPED_TRACE(describe(c.under));
        SurfacePtr screen = make_screen(c.under);
        UIRenderer ui(screen.get(), lang);
        ui.draw_game_complete({"전체 점수 200 / 240"});
        // Four points lie at or near the corners and one at half height by the left edge, clear of
        // the centred texts. The last column and row are included, so a veil one pixel short would
        // fail.
        for (const Point p :
             {Point{5, 5}, Point{1439, 0}, Point{0, 899}, Point{1439, 899}, Point{100, 450}}) {
            expect_veiled(pixel(screen.get(), p.x, p.y), c.under);
        }
    }
}

// Over the cleared background the veil is one fill: the same pixels, every
// one of them, as the blend over a background the renderer did not clear.
TEST_F(UiTest, OverlayOverTheClearedBackgroundIsExactlyTheBlend) {
    struct Case {
        const char* name;
        std::function<void(UIRenderer&)> draw;
    };
    const Case cases[] = {
        {"level complete",
         [](UIRenderer& ui) { ui.draw_level_complete({"이번 단계 점수 5 / 6"}, false); }},
        {"game complete", [](UIRenderer& ui) { ui.draw_game_complete({"전체 점수 200 / 240"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from black, a background pixel can come just from clear(), so a clear that
        // missed part of the screen would show in the comparison.
        SurfacePtr cleared = make_screen(COLORS.BLACK);
        UIRenderer fast(cleared.get(), lang);
        fast.clear();
        c.draw(fast);
        // Here the background was filled by the helper and the renderer's clear() was not called,
        // so the overlay has to blend over pixels it knows nothing about.
        SurfacePtr blended = make_screen(COLORS.BACKGROUND);
        UIRenderer slow(blended.get(), lang);
        c.draw(slow);
        EXPECT_SAME_PIXELS(cleared.get(), blended.get());
        expect_veiled(pixel(cleared.get(), 3, 3), COLORS.BACKGROUND);
        // Something drawn after the clear: the overlay blends over it again.
        fast.clear();
        fast.draw_top_bar({"단계 1"}, std::string(), std::nullopt);
        c.draw(fast);
        // The first point is outside the bar and the second inside it, right of its left-hand
        // text. White under the veil stays white, so a plain fill with the veiled background
        // colour would be noticed at the second point.
        expect_veiled(pixel(cleared.get(), 5, 5), COLORS.BACKGROUND);
        expect_veiled(pixel(cleared.get(), 1000, 40), COLORS.WHITE);
    }
}

TEST_F(UiTest, OverlayPlacesTitleLinesAndFooter) {
    struct Case {
        int w, h;
        Lines lines;
    };
    const Case cases[] = {
        {1440, 900, {"이번 단계 점수 10 / 12"}},
        {1100, 740, {}},
        {1440, 900, {"첫째 줄", "둘째 줄"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines.size() << " lines at " << c.w);
        init_display_constants(c.w, c.h);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        // The shared routine is called directly with a title of its own, which frees this test
        // from the texts of the two public overlays.
        ui._draw_overlay_summary("제목", COLORS.SUCCESS, c.lines, "menu");

        const int L = ui.large_line, M = ui.medium_line, S = ui.small_line;
        const int n = static_cast<int>(c.lines.size());
        SurfacePtr expected = make_screen();
        // The veil goes on before the texts; the other way round it would pale them.
        blend_veil(expected.get(), VEIL_COLOR);
        int y = c.h / 2 - (L + 20 + (M + 12) * n) / 2 + L / 2;
        reference_center(expected.get(), ui.font_large, "제목", y, COLORS.SUCCESS);
        // y is a line's centre, so a step takes half the line above, the gap, and half the line
        // below. With L = 77 and M = 56 that is 38 + 20 + 28 = 86.
        y += L / 2 + 20 + M / 2;
        for (const std::string& line : c.lines) {
            reference_center(expected.get(), ui.font_medium, line, y, COLORS.BLACK);
            y += M + 12;
        }
        // The loop has already moved y one step past the last line, so the footer is S below the
        // place the next line would have had.
        reference_center(expected.get(), ui.font_small, lang.get_text("menu"), y + S,
                         COLORS.DARK_GRAY);
        EXPECT_SAME_PIXELS(screen.get(), expected.get());
    }
}

TEST_F(UiTest, LevelCompleteFooterFollowsTheLastLevelFlag) {
    const Lines lines{"이번 단계 점수 9 / 12"};
    struct Case {
        bool is_last_level;
        std::string footer_key, other_key;
    };
    for (const Case& c :
         {Case{false, "next_level", "press_space"}, Case{true, "press_space", "next_level"}}) {
        SCOPED_TRACE(c.footer_key);
        SurfacePtr drawn = make_screen();
        UIRenderer ui(drawn.get(), lang);
        ui.draw_level_complete(lines, c.is_last_level);

        SurfacePtr right = make_screen();
        UIRenderer ui_right(right.get(), lang);
        ui_right._draw_overlay_summary(lang.get_text("complete"), COLORS.SUCCESS, lines,
                                       c.footer_key);
        // The same overlay with the other footer must differ. Without this check, two footers that
        // looked alike would let a swapped flag pass.
        SurfacePtr wrong = make_screen();
        UIRenderer ui_wrong(wrong.get(), lang);
        ui_wrong._draw_overlay_summary(lang.get_text("complete"), COLORS.SUCCESS, lines,
                                       c.other_key);
        EXPECT_SAME_PIXELS(drawn.get(), right.get());
        EXPECT_GT(compare(drawn.get(), wrong.get()).count, 0);
    }
}

TEST_F(UiTest, GameCompleteUsesItsTitleAndTheMenuFooter) {
    const Lines lines{"전체 점수 230 / 240"};
    SurfacePtr drawn = make_screen();
    UIRenderer ui(drawn.get(), lang);
    ui.draw_game_complete(lines);

    SurfacePtr expected = make_screen();
    UIRenderer ui_expected(expected.get(), lang);
    ui_expected._draw_overlay_summary("모든 단계를 마쳤습니다.", COLORS.SUCCESS, lines, "menu");
    EXPECT_SAME_PIXELS(drawn.get(), expected.get());

    // Given the same lines, the level overlay must still look different, so the title and footer
    // are what tell the two screens apart.
    SurfacePtr level = make_screen();
    UIRenderer ui_level(level.get(), lang);
    ui_level.draw_level_complete(lines, false);
    EXPECT_GT(compare(drawn.get(), level.get()).count, 0);
}

// ---- Menu ------------------------------------------------------------------

struct MenuCase {
    const char* name;
    std::optional<std::map<std::string, std::string>> catalogue;  // nullopt: the real one
    // Whether the research text's panel is expected on the screen.
    bool badge;
};

TEST_F(UiTest, MenuBadgeOnlyForARealResearchText) {
    const MenuCase cases[] = {
        {"built-in catalogue", std::nullopt, true},
        {"key missing", catalogue_without("paper_basis"), false},
        {"empty text", catalogue_with("paper_basis", ""), false},
        {"text equal to the key", catalogue_with("paper_basis", "paper_basis"), false},
    };
    for (const int height : {900, 740}) {
        const int width = height == 900 ? 1440 : 1100;
        init_display_constants(width, height);

        // The badge's panel, from the real research text.
        SurfacePtr base = make_screen();
        // This picture serves twice: its text gives the panel's place, and its pixels outside the
        // panel are the reference for all the catalogues below.
        UIRenderer with_badge(base.get(), lang);
        with_badge.draw_menu();
        const MenuLayout m = menu_layout(with_badge.large_line, with_badge.medium_line,
                                         with_badge.small_line, height);
        const int tw = with_badge.font_small.measure(PAPER_BASIS);
        const int th = with_badge.font_small.height();
        const Rect text_rect{width / 2 - tw / 2, m.paper_basis_y - th / 2, tw, th};
        // 24 of padding at the sides and 13 above and below, added around the text image.
        const Rect panel{text_rect.x - 24, text_rect.y - 13, tw + 48, th + 26};

        for (const MenuCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << width << "x" << height);
            // The custom catalogue keeps the real guide text, so only the translations differ. The
            // renderer refers to this object, which therefore has to live until the pixels have
            // been read.
            LanguageManager custom =
                c.catalogue ? LanguageManager(*c.catalogue, LICENSE_TEXT) : LanguageManager();
            SurfacePtr screen = make_screen();
            UIRenderer ui(screen.get(), custom);
            ui.draw_menu();
            SDL_Surface* s = screen.get();
            const int row = panel.centery();
            if (c.badge) {
                // Along the middle row the panel reads background, two border pixels, white, and
                // background again past its right edge.
                EXPECT_EQ(pixel(s, panel.left() - 1, row), COLORS.BACKGROUND);
                EXPECT_EQ(pixel(s, panel.left(), row), COLORS.PANEL_BORDER);
                EXPECT_EQ(pixel(s, panel.left() + 1, row), COLORS.PANEL_BORDER);
                EXPECT_EQ(pixel(s, panel.left() + 2, row), COLORS.WHITE);
                EXPECT_EQ(pixel(s, panel.right() - 1, row), COLORS.PANEL_BORDER);
                EXPECT_EQ(pixel(s, panel.right(), row), COLORS.BACKGROUND);
                EXPECT_EQ(pixel(s, panel.centerx(), panel.top()), COLORS.PANEL_BORDER);
                EXPECT_EQ(pixel(s, panel.centerx(), panel.bottom() - 1), COLORS.PANEL_BORDER);
                const auto ink = ink_bounds(s, panel.inflate(-34, -6), COLORS.WHITE);
                ASSERT_TRUE(ink.has_value());
                EXPECT_GE(ink->left(), text_rect.left());
                EXPECT_LE(ink->right(), text_rect.right());
            } else {
                // With no badge the whole area must be untouched background, which also rules out
                // an empty frame left behind.
                EXPECT_FALSE(ink_bounds(s, panel, COLORS.BACKGROUND).has_value());
            }
            // Outside the panel every menu keeps the same pixels.
            int outside = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Pixels in the panel's bounding rectangle are left out, as they differ by
                    // design between the cases with and without a badge.
                    if (!panel.contains(x, y) && pixel(s, x, y) != pixel(base.get(), x, y)) {
                        ++outside;
                    }
                }
            }
            // Zero means that leaving the badge out does not move the other menu lines.
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST_F(UiTest, MenuTextsSitOnTheirLines) {
    for (const int height : {900, 740}) {
        const int width = height == 900 ? 1440 : 1100;
        init_display_constants(width, height);
        // Without the badge the menu consists of the five lines drawn below, so the whole screen
        // can be compared.
        LanguageManager no_badge(catalogue_without("paper_basis"), LICENSE_TEXT);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), no_badge);
        ui.draw_menu();

        const int L = ui.large_line, M = ui.medium_line, S = ui.small_line;
        // The positions are worked out anew instead of through menu_layout, so a wrong number
        // there cannot hide in both pictures. The upper two lines are counted down from 90, the
        // lower three up from 40 above the bottom edge.
        const int gap = std::max(14, S / 2);
        const int y1 = 90 + L / 2;
        const int y2 = y1 + L / 2 + gap + M / 2;
        const int b1 = height - 40 - S / 2;
        const int b2 = b1 - (S + gap);
        const int b3 = b2 - (S / 2 + gap + M / 2);
        SurfacePtr expected = make_screen();
        SDL_Surface* e = expected.get();
        reference_center(e, ui.font_large, "휘로담", y1, COLORS.BLACK);
        reference_center(e, ui.font_medium, GAME_SUBTITLE, y2, COLORS.DARK_GRAY);
        reference_center(e, ui.font_small, "I: 게임 안내", b1, COLORS.DARK_GRAY);
        // The fixture's manager is used for this text; removing the badge's key from the other
        // catalogue leaves the controls line the same in both.
        reference_center(e, ui.font_small, lang.get_text("controls"), b2, COLORS.DARK_GRAY);
        reference_center(e, ui.font_medium, "화면을 눌러 시작하세요", b3, COLORS.BLACK);
        EXPECT_SAME_PIXELS(screen.get(), e);
    }
}

// ---- Guide wrapping --------------------------------------------------------

class WrapTest : public UiTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the font size depends on the display size it sets.
        UiTest::SetUp();
        font.emplace(load_ui_font(FONT_SIZE_SMALL));
    }
    int width(const std::string& s) const { return font->measure(s); }
    // Gives 0 for no lines; otherwise the smallest wrap width at which all of the given lines fit.
    int widest(const Lines& lines) const {
        int w = 0;
        for (const auto& l : lines) w = std::max(w, width(l));
        return w;
    }
    // Optional because the font is opened in SetUp, after SDL_ttf has been initialised by the
    // fixture's session.
    std::optional<Font> font;
};

TEST_F(WrapTest, WrapsByMeasuredWidth) {
    struct Case {
        std::string name;
        std::string text;
        int wrap_width;
        Lines expected;
        // Candidates that must not fit, so the expectation is forced.
        Lines too_wide;
    };
    const Lines item{"- 하나는 둘이요", "  셋이다 넷이고", "  다섯번 여섯째"};
    // Using the widest expected line as the limit makes that line fit exactly, which leaves no
    // spare pixels for a wrong break to go unnoticed.
    const int item_width = widest(item);
    const int pair = width("하나는 둘이요");
    // At the width `pair` the first two words fit exactly and the third does not, giving two
    // lines. At `pair - 1` no two neighbouring words fit, so the same text gives three. A single
    // word is not split even when it is too wide. Blank lines in the source stay as empty display
    // lines, but the break that ends the text adds none.
    const std::vector<Case> cases = {
        {"list item over three lines, continuations indented",
         "- 하나는 둘이요 셋이다 넷이고 다섯번 여섯째",
         item_width,
         item,
         {"- 하나는 둘이요 셋이다", "  셋이다 넷이고 다섯번"}},
        {"leading spaces before the dash are dropped, the indent kept",
         "   - 하나는 둘이요 셋이다",
         widest({"- 하나는 둘이요", "  셋이다"}),
         {"- 하나는 둘이요", "  셋이다"},
         {"- 하나는 둘이요 셋이다"}},
        {"plain line: continuation flush left, exact width still fits",
         "하나는 둘이요 셋이다",
         pair,
         {"하나는 둘이요", "셋이다"},
         {"하나는 둘이요 셋이다"}},
        {"one pixel less: the candidate is strictly wider",
         "하나는 둘이요 셋이다",
         pair - 1,
         {"하나는", "둘이요", "셋이다"},
         {"하나는 둘이요", "둘이요 셋이다"}},
        {"repeated and trailing spaces give no empty pieces",
         "하나는   둘이요  셋이다 ",
         pair,
         {"하나는 둘이요", "셋이다"},
         {"하나는   둘이요  셋이다 "}},
        {"a word wider than the wrap width stands alone",
         "가나다라마바사아 자",
         width("가나다"),
         {"가나다라마바사아", "자"},
         {}},
        {"a lone dash before a long word",
         "- 가나다라마바사아",
         width("가나다"),
         {"-", "  가나다라마바사아"},
         {}},
        {"a fitting line keeps its two leading spaces and inner spaces",
         "  이를 간격회상(spaced retrieval)이라고  합니다.",
         1344,
         {"  이를 간격회상(spaced retrieval)이라고  합니다."},
         {}},
        {"blank and white-space lines stay one empty line each",
         "가\n\n   \n\t\n나\n",
         1344,
         {"가", "", "", "", "나"},
         {}},
        {"a final line without a break still counts", "가\n나", 1344, {"가", "나"}, {}},
        {"carriage returns break lines too", "가\r\n나\r다", 1344, {"가", "나", "다"}, {}},
        {"an empty text has no lines", "", 1344, {}, {}},
        {"a lone break is one blank line", "\n", 1344, {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These checks guard the table itself: with a font that made a listed candidate narrow
        // enough, the expected break would no longer be the right one, and the test stops here
        // instead of blaming the wrapping.
        for (const std::string& candidate : c.too_wide) {
            ASSERT_GT(width(candidate), c.wrap_width) << "[" << candidate << "]";
        }
        EXPECT_EQ(wrap_license_lines(c.text, *font, c.wrap_width), c.expected);
    }
}

std::vector<std::string> pieces_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    // Splits at spaces and drops the empty pieces, so runs of spaces and an indent vanish: "  a
    // b" gives a and b. A tab stays part of its word.
    while (std::getline(in, word, ' ')) {
        if (!word.empty()) out.push_back(word);
    }
    return out;
}

// The real guide at both screen widths: every wrapped source line keeps its
// words in order, each display line fits unless it holds one word, and no
// line could have taken the next word.
TEST_F(WrapTest, RealGuideWrapsGreedily) {
    std::vector<std::string> sources;
    {
        std::istringstream in(LICENSE_TEXT);
        std::string line;
        while (std::getline(in, line)) sources.push_back(line);
    }
    // Pins the number of source lines, so that a changed or cut guide text is noticed here and not
    // as an odd wrapping failure.
    ASSERT_EQ(sources.size(), 19u);
    // The two screen widths less 48 on both sides give 1344 and 1004; 600 adds a width that forces
    // more breaks. The font stays the one loaded for 1440 by 900.
    for (const int wrap_width : {1440 - 96, 1100 - 96, 600}) {
        SCOPED_TRACE(testing::Message() << "wrap width " << wrap_width);
        const Lines display = wrap_license_lines(LICENSE_TEXT, *font, wrap_width);
        // Index of the next display line not yet matched to a source line. It only moves forward,
        // so the order of the display lines is checked along the way.
        std::size_t at = 0;
        int wrapped_sources = 0;
        for (const std::string& source : sources) {
            ASSERT_LT(at, display.size());
            if (source.empty()) {
                EXPECT_EQ(display[at++], "");
                continue;
            }
            if (width(source) <= wrap_width) {
                // A line that fits is compared as it stands, inner and leading spaces included,
                // since it must not go through the word splitting.
                EXPECT_EQ(display[at++], source);
                continue;
            }
            ++wrapped_sources;
            const bool item = source.starts_with("-");
            std::vector<std::string> words;
            // Marks the first display line of this source; the lines after it are continuations
            // and are held to the indent rule.
            std::size_t first = at;
            const std::vector<std::string> wanted = pieces_of(source);
            // Display lines are consumed until as many words as the source has are collected. The
            // bound check comes first in the loop, so a lost word ends in a failure and not in a
            // read past the end.
            while (words.size() < wanted.size()) {
                ASSERT_LT(at, display.size());
                const std::string& line = display[at];
                if (at > first) {
                    EXPECT_EQ(line.starts_with("  "), item) << "[" << line << "]";
                    const std::string next_word = pieces_of(line).front();
                    // The greedy rule: the first word of this line, joined to the line before it
                    // with one space, must have been too wide.
                    EXPECT_GT(width(display[at - 1] + " " + next_word), wrap_width);
                }
                const auto line_words = pieces_of(line);
                // A line with one word may exceed the width, because a word is not broken up.
                if (line_words.size() > 1) {
                    EXPECT_LE(width(line), wrap_width) << line;
                }
                words.insert(words.end(), line_words.begin(), line_words.end());
                ++at;
            }
            // The count alone would accept a swapped or doubled word, so the full sequence is
            // compared.
            EXPECT_EQ(words, wanted);
        }
        // Nothing may be left over once the last source line is matched.
        EXPECT_EQ(at, display.size());
        // At 1004 and 600 at least one source line must really have wrapped; otherwise the checks
        // on continuations would not have run.
        if (wrap_width < 1200) {
            EXPECT_GT(wrapped_sources, 0);
        }
    }
}

// ---- Guide drawing ---------------------------------------------------------

// Guide texts of numbered lines, one word each, so every line fits.
std::string numbered_lines(int count, int blank_every = 0) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (blank_every > 0 && i % blank_every == blank_every - 1) {
            text += "\n";
        } else {
            text += "줄" + std::to_string(i) + "\n";
        }
    }
    return text;
}

// The guide as it should look: title, the lines whose top lies in the band
// at (48, top) onward one step apart, and the footer.
SurfacePtr expected_guide(const UIRenderer& ui, const LanguageManager& lang, int offset,
                          int* lines_drawn = nullptr) {
    // The surface takes the current display size, so it must be built while the size used for `ui`
    // is still in force.
    SurfacePtr e = make_screen();
    const int L = ui.large_line, S = ui.small_line;
    const std::string title = lang.get_text("license_title");
    reference_center(e.get(), ui.font_large, title, 30 + L / 2, COLORS.BLACK);
    const int title_h = ui.font_large.height();
    // The top of the text is the lower edge of the title image plus 20. With L = 77 and an image
    // 76 high that is 30 + 38 - 38 + 76 + 20 = 126. Halving and then adding the full height keeps
    // the rounding of an odd image.
    const int top = 30 + L / 2 - title_h / 2 + title_h + 20;
    const int bottom = SCREEN_HEIGHT - 2 * S - 20;
    // The wrapping is taken from the same function the header offers, so this picture checks
    // placement and scrolling; the wrapping itself is covered by the WrapTest cases.
    const Lines lines =
        wrap_license_lines(lang.get_license_text(), ui.font_small, SCREEN_WIDTH - 96);
    int drawn = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const int y = top + (i - offset) * (S + 6);
        if (y < top || y > bottom) continue;
        // Counted before the check for blanks: a blank line draws nothing but still takes up a
        // step in the band.
        ++drawn;
        if (lines[i].empty()) continue;
        SurfacePtr image = ui.font_small.render(lines[i], COLORS.BLACK);
        blit_at(e.get(), image.get(), 48, y);
    }
    reference_center(e.get(), ui.font_small, lang.get_text("press_esc"), SCREEN_HEIGHT - S / 2 - 16,
                     COLORS.DARK_GRAY);
    if (lines_drawn) *lines_drawn = drawn;
    return e;
}

TEST_F(UiTest, GuideScrollsByDisplayLines) {
    struct Case {
        int w, h;
        std::string text;
        int offset;
    };
    // The offset counts display lines after wrapping, not source lines, so at 1100 it can begin in
    // the middle of a wrapped item.
    const std::vector<Case> cases = {
        {1440, 900, LICENSE_TEXT, 0},
        {1100, 740, LICENSE_TEXT, 0},
        {1100, 740, LICENSE_TEXT, 6},  // the top line continues an item begun above
        {1100, 740, LICENSE_TEXT, 5},
        {1440, 900, numbered_lines(40, 4), 7},  // line 7, a blank one, at the top
        {1440, 900, numbered_lines(40), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " at " << c.w);
        init_display_constants(c.w, c.h);
        LanguageManager guide(TRANSLATIONS, c.text);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), guide);
        ui.draw_license(c.offset);
        int drawn = 0;
        SurfacePtr expected = expected_guide(ui, guide, c.offset, &drawn);
        // Without a minimum number of lines, two screens that both left the text out would compare
        // as equal.
        EXPECT_GT(drawn, 5);
        EXPECT_SAME_PIXELS(screen.get(), expected.get());

        // Display line `offset` has ink in the first step below `top`.
        const Lines lines = wrap_license_lines(guide.get_license_text(), ui.font_small, c.w - 96);
        const int title_h = ui.font_large.height();
        const int top = 30 + ui.large_line / 2 - title_h / 2 + title_h + 20;
        // One line step high, so the region ends where the second visible line begins.
        const Rect first_row{0, top, c.w, ui.small_line + 6};
        const auto ink = ink_bounds(screen.get(), first_row, COLORS.BACKGROUND);
        EXPECT_EQ(ink.has_value(), !lines[c.offset].empty());
        if (ink) {
            EXPECT_GE(ink->left(), 48);
        }
    }
}

TEST_F(UiTest, GuideDefaultOffsetIsZero) {
    SurfacePtr defaulted = make_screen();
    UIRenderer ui(defaulted.get(), lang);
    ui.draw_license();
    SurfacePtr zero = make_screen();
    UIRenderer ui_zero(zero.get(), lang);
    // Compared as pictures, so it is the value received by the drawing code that counts.
    ui_zero.draw_license(0);
    EXPECT_SAME_PIXELS(defaulted.get(), zero.get());
}

TEST_F(UiTest, GuideOffsetPastTheEndLeavesOnlyTitleAndFooter) {
    SurfacePtr probe = make_screen();
    UIRenderer probe_ui(probe.get(), lang);
    // With an offset equal to the line count, the last line sits one step above the band, so this
    // is the smallest offset that empties it.
    const int count = static_cast<int>(
        wrap_license_lines(lang.get_license_text(), probe_ui.font_small, 1440 - 96).size());
    // The largest int is included to show that the position far above the screen does not wrap
    // round into the band.
    for (const int offset : {count, count + 1000, 0x7fffffff}) {
        SCOPED_TRACE(offset);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        ui.draw_license(offset);
        const int title_h = ui.font_large.height();
        const int top = 30 + ui.large_line / 2 - title_h / 2 + title_h + 20;
        // The upper edge of the footer's image: its centre less half the font's height. The middle
        // region ends there, so the footer does not count as leftover text.
        const int footer_top = 900 - ui.small_line / 2 - 16 - ui.font_small.height() / 2;
        EXPECT_FALSE(
            ink_bounds(screen.get(), Rect{0, top, 1440, footer_top - top}, COLORS.BACKGROUND)
                .has_value());
        EXPECT_TRUE(ink_bounds(screen.get(), Rect{0, 0, 1440, top}, COLORS.BACKGROUND).has_value());
        EXPECT_TRUE(
            ink_bounds(screen.get(), Rect{0, footer_top, 1440, 900 - footer_top}, COLORS.BACKGROUND)
                .has_value());
    }
}

// The bottom limit is H - 2S - 20 and lines start at `top`, so a line's top
// can meet the limit exactly only at some screen heights; look for one.
TEST_F(UiTest, GuideLineAtTheBottomLimitIsDrawnAndTheNextIsNot) {
    std::optional<int> found;
    int band_lines = 0;
    for (int height = 740; height <= 900 && !found; ++height) {
        init_display_constants(1440, height);
        Font large = load_ui_font(FONT_SIZE_LARGE);
        Font small = load_ui_font(FONT_SIZE_SMALL);
        const int L = large.line_size(), S = small.line_size();
        const int top = 30 + L / 2 - large.height() / 2 + large.height() + 20;
        const int bottom = height - 2 * S - 20;
        // A line's top meets the limit when the band is a whole number of steps. With S = 39 and
        // top = 126, a limit of 802 leaves 676, one too many, while 801 leaves 675 = 15 * 45.
        if ((bottom - top) % (S + 6) == 0) {
            found = height;
            // One more than the number of steps, as a line starts at both ends of the band: 15
            // steps hold 16 lines.
            band_lines = (bottom - top) / (S + 6) + 1;
        }
    }
    ASSERT_TRUE(found.has_value()) << "no screen height puts a line on the limit";
    SCOPED_TRACE(testing::Message() << "H = " << *found);

    // Three lines more than the band holds, so there is a next line to be left out.
    LanguageManager guide(TRANSLATIONS, numbered_lines(band_lines + 3));
    // The search stops before it sets another size, so the screen made here has the height that
    // was found.
    SurfacePtr screen = make_screen();
    UIRenderer ui(screen.get(), guide);
    ui.draw_license(0);
    int drawn = 0;
    SurfacePtr expected = expected_guide(ui, guide, 0, &drawn);
    // Checks the reference against the count from the search, so that both agree on the line at
    // the limit being drawn.
    EXPECT_EQ(drawn, band_lines);
    EXPECT_SAME_PIXELS(screen.get(), expected.get());

    // Ink right at the limit (the last line) and none one step further, where
    // the next line would start at the left margin.
    const int S = ui.small_line;
    const int limit = *found - 2 * S - 20;
    const int h = ui.font_small.height();
    // The width of 300 takes in the start of a left-aligned line at 48 but stops short of the
    // centred footer, whose rows overlap the second region.
    EXPECT_TRUE(ink_bounds(screen.get(), Rect{0, limit, 300, h}, COLORS.BACKGROUND).has_value());
    EXPECT_FALSE(
        ink_bounds(screen.get(), Rect{0, limit + S + 6, 300, h}, COLORS.BACKGROUND).has_value());
}

// ---- Replacements ----------------------------------------------------------

TEST_F(UiTest, ReplacementsRunInsteadOfDrawing) {
    SurfacePtr screen = make_screen();
    // Taken before the calls, as proof at the end that no pixel of the screen has changed.
    SurfacePtr before = copy_of(screen.get());
    UIRenderer ui(screen.get(), lang);

    std::vector<std::string> calls;
    // The callbacks capture `calls` by reference and record the arguments they get, so the order
    // and the values of the calls can be compared in one go.
    RendererReplacements r;
    r.draw_menu = [&] { calls.push_back("menu"); };
    r.draw_top_bar = [&](const Lines& left, const std::optional<std::string>& center,
                         const std::optional<Lines>& right) {
        // A missing centre is written as "-" and a missing right list as 99, so that "not given"
        // cannot be taken for an empty string or an empty list.
        calls.push_back("top_bar " + left.at(0) + " " + center.value_or("-") + " " +
                        std::to_string(right ? right->size() : 99));
    };
    r.draw_feedback = [&](const std::string& text, Color color) {
        calls.push_back("feedback " + text + " " + describe(color));
    };
    r.draw_level_complete = [&](const Lines& lines, bool last) {
        calls.push_back("level " + lines.at(0) + (last ? " last" : " not last"));
    };
    r.draw_game_complete = [&](const Lines& lines) { calls.push_back("game " + lines.at(0)); };
    r.draw_license = [&](int offset) { calls.push_back("license " + std::to_string(offset)); };
    ui.replace(r);

    ui.draw_menu();
    ui.draw_top_bar({"단계 1"}, std::string("가운데"), std::nullopt);
    ui.draw_feedback("맞았습니다.", COLORS.SUCCESS);
    ui.draw_level_complete({"점수 3"}, false);
    ui.draw_game_complete({"전체"});
    ui.draw_license(4);
    // The call without an argument must hand the default offset 0 to the replacement, which the
    // last expected entry checks.
    ui.draw_license();

    const std::vector<std::string> expected{
        "menu",
        "top_bar 단계 1 가운데 99",
        "feedback 맞았습니다. " + describe(COLORS.SUCCESS),
        "level 점수 3 not last",
        "game 전체",
        "license 4",
        "license 0",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_SAME_PIXELS(screen.get(), before.get());
    // A replaced top bar leaves the field unset even though draw_top_bar was called, so a caller
    // cannot rely on the edge being known after it.
    EXPECT_FALSE(ui.header_bottom.has_value());
}

TEST_F(UiTest, OnlyInstalledReplacementsTakeOver) {
    SurfacePtr screen = make_screen();
    UIRenderer ui(screen.get(), lang);
    int menus = 0;
    RendererReplacements r;
    // Just one member is filled; the others stay empty, and an empty one must mean native drawing.
    r.draw_menu = [&] { ++menus; };
    ui.replace(r);

    ui.draw_menu();
    EXPECT_EQ(menus, 1);
    SurfacePtr blank = make_screen();
    EXPECT_SAME_PIXELS(screen.get(), blank.get());

    // The top bar was not replaced and still draws.
    ui.draw_top_bar({"단계 1"}, std::nullopt, std::nullopt);
    EXPECT_GT(compare(screen.get(), blank.get()).count, 0);
    EXPECT_TRUE(ui.header_bottom.has_value());

    // Installing an empty set brings the native menu back.
    ui.replace({});
    // A second renderer that has had no replacements supplies the native menu to compare with.
    SurfacePtr menu_screen = make_screen();
    UIRenderer native(menu_screen.get(), lang);
    native.draw_menu();
    SurfacePtr again = make_screen();
    // The renderer draws to whatever surface this pointer names at the time of the call, so it can
    // be moved to a fresh one without being rebuilt.
    ui.screen = again.get();
    ui.draw_menu();
    // The count is still 1 from the earlier call, so the removed callback did not run along with
    // the native menu.
    EXPECT_EQ(menus, 1);
    EXPECT_SAME_PIXELS(again.get(), menu_screen.get());
}

}  // namespace
}  // namespace hwirodam

namespace hwirodam {
namespace {

// The menu's top line, above the title: the records' note, or, without a
// Korean font, why the letters are boxes; nothing when there is neither.
TEST(MenuTopLine, ShowsTheNoteOrTheMissingFontWithinTheScreen) {
    // A plain TEST without the UiTest fixture, so it opens its own SDL session and sets the
    // display size itself before any font is loaded.
    test::SdlSession sdl;
    init_display_constants(1440, 900);
    const LanguageManager lang;
    const std::string long_path(300, 'x');
    struct Case {
        const char* name;
        bool korean_font;
        std::string note;
        std::string shown;  // the line drawn, exactly; empty for none
    };
    // The notice about the font takes precedence over the note, and it also appears when there is
    // no note. With the font present the note is shown as given.
    const Case cases[] = {
        {"nothing to say", true, "", ""},
        {"rows waiting", true, "저장을 기다리는 기록이 있습니다. 기록 파일: /a/b.csv",
         "저장을 기다리는 기록이 있습니다. 기록 파일: /a/b.csv"},
        {"no Korean font", false, "", KOREAN_FONT_MISSING},
        {"no Korean font wins over a note it could not draw", false, "기록", KOREAN_FONT_MISSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr screen = make_screen();
        UIRenderer ui(screen.get(), lang);
        // Both fields are set after construction and must be picked up by the next draw_menu call.
        ui.korean_font = c.korean_font;
        ui.menu_note = c.note;
        ui.draw_menu();

        // The reference is the menu without a note plus one line drawn on top, so the test also
        // shows that the note does not shift the rest of the menu.
        SurfacePtr expected = make_screen();
        UIRenderer plain(expected.get(), lang);
        plain.draw_menu();
        if (!c.shown.empty()) {
            // These notes are short enough to appear uncut; shortening is tested separately below.
            SurfacePtr line = ui.font_small.render(c.shown, COLORS.BLACK);
            const int cy = menu_note_y(ui.small_line);
            blit_at(expected.get(), line.get(), 720 - line->w / 2, cy - line->h / 2);
        }
        EXPECT_SAME_PIXELS(screen.get(), expected.get());
    }

    // A path too long for one line is cut in its middle, never past the margins.
    SurfacePtr screen = make_screen();
    UIRenderer ui(screen.get(), lang);
    const std::string note = "기록 파일: /" + long_path + "/끝.csv";
    // fit_line is given a test for fitting instead of a width, so the same font that draws the
    // line decides. The limit of 1400 leaves 20 free on both sides of a 1440 screen.
    const std::string fitted =
        fit_line(note, [&](const std::string& t) { return ui.font_small.measure(t) <= 1400; });
    EXPECT_LE(ui.font_small.measure(fitted), 1400);
    EXPECT_EQ(fitted.rfind("기록 파일: /", 0), 0u) << fitted;
    // The 300 letters in the path are what makes the note too long, so the dots have to appear.
    EXPECT_NE(fitted.find("..."), std::string::npos);
    // The last 8 bytes are compared: the slash, three bytes for 끝 and four for the extension.
    // Together with the prefix check this places the cut between the two ends.
    EXPECT_EQ(fitted.substr(fitted.size() - 8), "/끝.csv");
}

}  // namespace
}  // namespace hwirodam
