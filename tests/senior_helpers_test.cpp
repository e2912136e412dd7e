// Panels, buttons, word wrapping and blocks of wrapped text, with the real
// Korean font on real surfaces.
#include "senior_helpers.h"
#include "surface_draw.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

// Checks text wrapping and the drawing of text blocks, panels and buttons. The drawing tests make
// equal canvases, let the helper draw on one, build the expected picture on another from simpler
// calls, and ask first_difference for a mismatch. Where position matters, ink_columns finds the
// marks without relying on that second picture. The widths at which wrapping must change come from
// font.measure, so they follow the font. The fixture supplies SDL, the font and the canvases,
// while the WrappedLineTops test is plain arithmetic and does without it.
constexpr Color BG{248, 249, 254, 255};
constexpr Color FILL{255, 255, 255, 255};
constexpr Color BORDER{120, 130, 170, 255};
constexpr Color TEXT{20, 20, 30, 255};

using Lines = std::vector<std::string>;

class SeniorHelpers : public ::testing::Test {
  protected:
    // Declared before font, so it is built first and destroyed last; TTF_OpenFont needs SDL_ttf to
    // be running already.
    SdlSession sdl;
    Font font{TtfFontPtr(TTF_OpenFont(korean_font_path().c_str(), 32)), 32};

    // The font is opened while the fixture is constructed, where a fatal assertion cannot be used.
    // A failure here makes gtest skip the test body, so no test measures or draws with a null
    // font.
    void SetUp() override { ASSERT_NE(font.raw(), nullptr) << TTF_GetError(); }

    static SurfacePtr canvas(int w, int h) {
        // Four bytes per pixel, which pixel() relies on for its address arithmetic, and no alpha
        // channel.
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
        SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, BG.r, BG.g, BG.b));
        return s;
    }
};

// Reads straight from the surface's memory, so the surface must have 32-bit pixels and x and y
// must lie inside it.
Color pixel(SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which may be more than w * 4, so the row offset cannot be worked
    // out from the width.
    Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch +
                                                static_cast<std::ptrdiff_t>(x) * 4);
    Color c;
    // SDL reports alpha 255 for a format without alpha, so colours read from a canvas compare
    // equal to the opaque constants above.
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// The first pixel where the two surfaces differ, or an empty string.
std::string first_difference(SDL_Surface* a, SDL_Surface* b, int rows) {
    // Scans row by row over a's width, so b must be at least as wide and both must have the given
    // rows. Returning the place rather than a bool lets a failed EXPECT_EQ print where the
    // pictures part.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (pixel(a, x, y) != pixel(b, x, y)) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

// Columns holding pixels other than `background` within rows [y0, y1).
std::pair<int, int> ink_columns(SDL_Surface* s, int y0, int y1, Color background) {
    // Both stay -1 when no column has ink, which tells an empty band from a mark in column 0.
    // Otherwise both ends are inclusive: ink in columns 12 to 40 gives {12, 40}.
    int first = -1;
    int last = -1;
    for (int x = 0; x < s->w; ++x) {
        for (int y = y0; y < y1; ++y) {
            if (pixel(s, x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(SeniorHelpers, BlankTextGivesOneEmptyLine) {
    const std::string blanks[] = {"", " ", "   ", "\t\n\r\v\f", "\u3000\u00a0", "\u2028 \u2029"};
    for (const std::string& text : blanks) {
        SCOPED_TRACE(text);
        EXPECT_EQ(wrap_text(text, font, 500), Lines{""});
        // Width 0 puts words on separate lines, so a blank run taken for several words would show
        // here even if 500 pixels hid it.
        EXPECT_EQ(wrap_text(text, font, 0), Lines{""});
    }
}

TEST_F(SeniorHelpers, AnyRunOfWhiteSpaceWrapsLikeOneSpace) {
    const std::vector<std::string> words = {"약은", "아침", "여덟", "시에", "먹어요"};
    const std::string separators[] = {"  ",     "\t",     "\n",      "\r\n",        "\v",
                                      "\f",     "\u0085", "\u00a0",  "\u1680",      "\u2000",
                                      "\u2005", "\u200a", "\u2028",  "\u2029",      "\u202f",
                                      "\u205f", "\u3000", " \t \n ", "\u3000\u3000"};
    std::string single = words[0];
    for (size_t k = 1; k < words.size(); ++k) single += " " + words[k];
    // In turn: a line for each word, the first two words fitting exactly, three words one pixel
    // short of fitting, and everything on one line.
    const int widths[] = {0, font.measure("약은 아침"), font.measure("약은 아침 여덟") - 1, 10000};
    for (const std::string& sep : separators) {
        // The separator also goes before the first word and after the last, so white space at the
        // ends must vanish rather than give empty words.
        std::string text = sep + words[0];
        for (size_t k = 1; k < words.size(); ++k) text += sep + words[k];
        text += sep;
        for (int width : widths) {
            SCOPED_TRACE("width " + std::to_string(width));
            EXPECT_EQ(wrap_text(text, font, width), wrap_text(single, font, width));
        }
        // The comparison above would also pass if both texts were wrapped wrongly in the same way;
        // this pins the result itself.
        EXPECT_EQ(wrap_text(text, font, 10000), Lines{single});
    }
}

TEST_F(SeniorHelpers, OnlyUnicodeWhiteSpaceSplitsWords) {
    // Zero-width space, word joiner, BOM and the Mongolian vowel separator are
    // not white space; neither are malformed bytes, an overlong space or a
    // surrogate. Width 0 puts every word on a line of its own.
    struct Case {
        std::string text;
        Lines expected;
    } cases[] = {
        {"가\u200b나", {"가\u200b나"}},     {"가\u2060나\ufeff다", {"가\u2060나\ufeff다"}},
        {"가\u180e나", {"가\u180e나"}},     {"ab\xff cd\xc3", {"ab\xff", "cd\xc3"}},
        {"x\xc0\xa0y", {"x\xc0\xa0y"}},     {"\xed\xa0\x80 z", {"\xed\xa0\x80", "z"}},
        {"\xe3\x80 z", {"\xe3\x80", "z"}},  {"q\xe3\x80", {"q\xe3\x80"}},
        {"\x80\x80\x80", {"\x80\x80\x80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrap_text(c.text, font, 0), c.expected);
    }
    // Neighbours on both sides of a range's edge, such as 0x0d and 0x0e or 0x200a and 0x200b,
    // catch a bound that is off by one.
    const std::pair<char32_t, bool> points[] = {
        {0x08, false},   {0x09, true},    {0x0d, true},   {0x0e, false},   {0x1f, false},
        {0x20, true},    {0x85, true},    {0xa0, true},   {0x1680, true},  {0x180e, false},
        {0x1fff, false}, {0x2000, true},  {0x200a, true}, {0x200b, false}, {0x2028, true},
        {0x2029, true},  {0x202f, true},  {0x205f, true}, {0x2060, false}, {0x3000, true},
        {0xfeff, false}, {0xac00, false},
    };
    for (const auto& [cp, space] : points) {
        EXPECT_EQ(is_unicode_space(cp), space) << std::hex << static_cast<unsigned>(cp);
    }
}

TEST_F(SeniorHelpers, WrapsGreedilyByMeasuredWidth) {
    const std::string text = "가나 다라 마바 사아";
    const int pair = font.measure("가나 다라");
    // The table relies on Hangul syllables sharing one advance.
    ASSERT_EQ(font.measure("마바 사아"), pair);
    // If a third word fitted into pair, the expected lines below would not hold, so the test stops
    // here instead of reporting misleading mismatches.
    ASSERT_GT(font.measure("가나 다라 마바"), pair);
    const std::string long_word = "아주긴낱말은여기에";
    ASSERT_GT(font.measure(long_word), pair);
    // A line may fill the width exactly: at pair two words share a line, at pair - 1 none do. A
    // negative width acts like 0, and a word wider than the limit stays whole on a line of its
    // own.
    struct Case {
        std::string text;
        int width;
        Lines expected;
    } cases[] = {
        {text, pair, {"가나 다라", "마바 사아"}},
        {text, pair - 1, {"가나", "다라", "마바", "사아"}},
        {text, font.measure(text), {text}},
        {text, font.measure(text) - 1, {"가나 다라 마바", "사아"}},
        {text, 0, {"가나", "다라", "마바", "사아"}},
        {text, -50, {"가나", "다라", "마바", "사아"}},
        {"가나 " + long_word + " 다라", pair, {"가나", long_word, "다라"}},
        {long_word, 1, {long_word}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
        EXPECT_EQ(wrap_text(c.text, font, c.width), c.expected);
    }
}

// Tops are line_size + gap apart. "far taller" is the case that needs the clamp: 3 x 30 + 2 x 8 =
// 106 in a height of 10 would centre at 200 - 48 = 152, yet the block must start at 200. One pixel
// too tall cannot show this, as -1 / 2 is already 0 in C++.
TEST(WrappedLineTops, CentresTheBlockButNeverAboveTheTop) {
    struct Case {
        const char* name;
        Rect rect;
        int lines, line_size, gap;
        std::vector<int> expected;
    } cases[] = {
        // 2 x 30 + 8 = 68 high in 100: (100 - 68) / 2 = 16.
        {"two lines", {0, 50, 300, 100}, 2, 30, 8, {66, 104}},
        {"odd slack rounds down", {0, 50, 300, 101}, 2, 30, 8, {66, 104}},
        {"one line", {10, 0, 300, 100}, 1, 30, 8, {35}},
        {"no gap", {0, 0, 300, 100}, 3, 20, 0, {20, 40, 60}},
        {"exactly fits", {0, 7, 300, 68}, 2, 30, 8, {7, 45}},
        {"taller than the rect", {0, 7, 300, 67}, 2, 30, 8, {7, 45}},
        {"far taller", {0, 200, 300, 10}, 3, 30, 8, {200, 238, 276}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapped_line_tops(c.rect, c.lines, c.line_size, c.gap), c.expected);
    }
}

TEST_F(SeniorHelpers, WrappedTextIsPlacedLineByLine) {
    const int L = font.line_size();
    struct Case {
        const char* name;
        std::string text;
        Rect rect;
        std::string align;
        // Worked out from the height of the wrapped block: two lines take 2 * L + 8, and half of
        // what the rect has left goes above them. Blocks taller than the rect start at its top,
        // 30.
        int first_top;
    } cases[] = {
        {"centred block",
         "가나 다라 마바 사아",
         {40, 30, font.measure("가나 다라"), 3 * L + 40},
         "center",
         30 + (3 * L + 40 - (2 * L + 8)) / 2},
        {"left block",
         "가나 다라 마바 사아",
         {40, 30, font.measure("가나 다라"), 3 * L + 40},
         "left",
         30 + (3 * L + 40 - (2 * L + 8)) / 2},
        {"unknown align centres",
         "가나 다라 마바 사아",
         {40, 30, font.measure("가나 다라"), 3 * L},
         "right",
         30 + (3 * L - (2 * L + 8)) / 2},
        {"too tall starts at the top",
         "가나 다라 마바 사아",
         {40, 30, font.measure("가나"), L},
         "center",
         30},
        {"too tall, left", "가나 다라 마바 사아", {40, 30, font.measure("가나"), L}, "left", 30},
        {"word wider than the rect, centred", "아주긴낱말은여기에", {200, 30, 40, L}, "center", 30},
        {"word wider than the rect, left", "아주긴낱말은여기에", {200, 30, 40, L}, "left", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr drawn = canvas(500, 6 * L + 100);
        draw_wrapped_text(drawn.get(), c.text, font, TEXT, c.rect, 8, c.align);
        // The same lines blitted by hand at the expected places.
        SurfacePtr expected = canvas(500, 6 * L + 100);
        int y = c.first_top;
        // The line breaks come from wrap_text itself, so this test judges placement;
        // WrapsGreedilyByMeasuredWidth covers the breaks.
        for (const std::string& line : wrap_text(c.text, font, c.rect.w)) {
            SurfacePtr image = font.render(line, TEXT);
            // Each line is centred by its own rendered width. For a word wider than the rect, x
            // falls left of the rect, so it sticks out on both sides.
            const int x = c.align == "left" ? c.rect.x : c.rect.centerx() - image->w / 2;
            blit_at(expected.get(), image.get(), x, y);
            y += L + 8;
        }
        EXPECT_EQ(first_difference(drawn.get(), expected.get(), drawn->h), "");
        // Nothing above the block's top.
        const auto [first, last] = ink_columns(drawn.get(), 0, c.first_top, BG);
        EXPECT_EQ(first, -1);
        const auto [ink_left, ink_right] = ink_columns(drawn.get(), 0, drawn->h, BG);
        // Two blank canvases would also have compared equal, so this makes sure that text was
        // drawn at all.
        ASSERT_GE(ink_left, 0);
        // A centred word may start left of the rect, so the left edge is a limit for left
        // alignment alone.
        if (c.align == "left") {
            EXPECT_GE(ink_left, c.rect.left());
        }
    }
}

TEST_F(SeniorHelpers, EmptyTextDrawsNothing) {
    for (const char* align : {"center", "left"}) {
        SurfacePtr drawn = canvas(200, 100);
        SurfacePtr clean = canvas(200, 100);
        // White space wraps to one empty line rather than to no lines, so drawing must cope with
        // an empty string as well.
        draw_wrapped_text(drawn.get(), " \t ", font, TEXT, {10, 10, 100, 60}, 8, align);
        draw_wrapped_text(drawn.get(), "", font, TEXT, {10, 10, 100, 60}, 8, align);
        EXPECT_EQ(first_difference(drawn.get(), clean.get(), drawn->h), "");
    }
}

TEST_F(SeniorHelpers, PanelIsAFillWithAnOutlineOverIt) {
    struct Case {
        int radius, width;
        // When true the call leaves out radius and width, and the two numbers beside it are the
        // defaults it must use.
        bool defaults;
    } cases[] = {{20, 2, true}, {24, 2, false}, {18, 3, false}, {5, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + "/" + std::to_string(c.width));
        const Rect rect{10, 10, 160, 90};
        SurfacePtr drawn = canvas(200, 120);
        if (c.defaults) {
            draw_panel(drawn.get(), rect, FILL, BORDER);
        } else {
            draw_panel(drawn.get(), rect, FILL, BORDER, c.radius, c.width);
        }
        SurfacePtr expected = canvas(200, 120);
        fill_rounded_rect(expected.get(), rect, FILL, c.radius);
        outline_rounded_rect(expected.get(), rect, BORDER, c.radius, c.width);
        EXPECT_EQ(first_difference(drawn.get(), expected.get(), drawn->h), "");
        // The outline lies inside the rect. With width 2 and top 10, rows 10 and 11 are border and
        // row 12 is the first of the fill. The middle column keeps clear of the rounded corners.
        EXPECT_EQ(pixel(drawn.get(), rect.centerx(), rect.top() + c.width - 1), BORDER);
        EXPECT_EQ(pixel(drawn.get(), rect.centerx(), rect.top() + c.width), FILL);
    }
}

TEST_F(SeniorHelpers, ButtonCentresItsLabelWithoutClipping) {
    struct Case {
        const char* name;
        std::string label;
        Rect rect;
    } cases[] = {
        {"empty label", "", {40, 20, 200, 80}},
        {"short label", "네", {40, 20, 200, 80}},
        {"label wider than the button", "아주긴낱말은여기에", {150, 20, 60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr drawn = canvas(500, 120);
        draw_button(drawn.get(), c.rect, c.label, font, FILL, BORDER, TEXT);
        SurfacePtr expected = canvas(500, 120);
        draw_panel(expected.get(), c.rect, FILL, BORDER, 18, 3);
        // With a label, the button must differ from this bare panel, which shows that the text
        // left visible pixels. With an empty label, the expected picture is the bare panel itself.
        SurfacePtr panel_only = canvas(500, 120);
        draw_panel(panel_only.get(), c.rect, FILL, BORDER, 18, 3);
        if (!c.label.empty()) {
            SurfacePtr image = font.render(c.label, TEXT);
            blit_at(expected.get(), image.get(), c.rect.centerx() - image->w / 2,
                    c.rect.centery() - image->h / 2);
            EXPECT_NE(first_difference(drawn.get(), panel_only.get(), drawn->h), "");
        }
        EXPECT_EQ(first_difference(drawn.get(), expected.get(), drawn->h), "");
    }

    // The overflowing label shows past both sides by about the same amount.
    const Rect rect{200, 20, 60, 80};
    const std::string label = "아주긴낱말은여기에";
    SurfacePtr drawn = canvas(500, 120);
    draw_button(drawn.get(), rect, label, font, FILL, BORDER, TEXT);
    // The panel is ink here too, so the columns describe the label only if it reaches past both
    // sides, which the two assertions below establish first.
    const auto [left, right] = ink_columns(drawn.get(), rect.top(), rect.bottom(), BG);
    ASSERT_LT(left, rect.left());
    ASSERT_GE(right, rect.right());
    const int overflow_left = rect.left() - left;
    // ink_columns gives the last inked column, while rect.right() is one past the button's last
    // column, hence the - 1. Ink from 190 to 269 around columns 200 to 259 would give 10 on both
    // sides.
    const int overflow_right = right - (rect.right() - 1);
    // The ink need not fill the measured width, since glyphs carry blank space at their sides, and
    // halving rounds to whole pixels; the tolerances here and below allow for that.
    EXPECT_NEAR(overflow_left, overflow_right, 4);
    EXPECT_NEAR(right - left + 1, font.measure(label), 6);
}

}  // namespace
}  // namespace hwirodam::test
