// Arrow-key focus movement between rectangles, and the focus ring.
#include "keyboard_nav.h"
#include "surface_draw.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

// Tests focus movement by tables and the focus ring by both numbers and pixels. Most movement
// tests list starts, keys and expected indices and pass them to expect_moves, whose failure
// message names the key and start. The ring's rectangle and radius are compared with worked
// values; the drawn ring is then sampled outward from each edge of a button and finally compared
// pixel by pixel with a direct outline_rounded_rect call.
constexpr SDL_Keycode KEYS[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN};

std::string key_name(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        case SDLK_UP:
            return "Up";
        // Any other key would also be labelled Down, so only the four arrows belong in these
        // tables.
        default:
            return "Down";
    }
}

struct MoveCase {
    std::optional<int> from;
    SDL_Keycode key;
    int expected;
};

void expect_moves(const std::vector<Rect>& rects, const std::vector<MoveCase>& cases) {
    for (const MoveCase& c : cases) {
        EXPECT_EQ(move_rect_focus(rects, c.from, c.key), c.expected)
            << key_name(c.key) << " from " << (c.from ? std::to_string(*c.from) : "absent");
    }
}

// 0 1
// 2 3
const std::vector<Rect> GRID = {
    {0, 0, 100, 50}, {120, 0, 100, 50}, {0, 70, 100, 50}, {120, 70, 100, 50}};

// At the border the index stays put. Down from 0 sees 2 and 3 equally far below, and 2 wins by
// having no sideways offset.
TEST(MoveRectFocus, TwoByTwoGrid) {
    expect_moves(GRID, {
                           {0, SDLK_RIGHT, 1},
                           {0, SDLK_DOWN, 2},
                           {0, SDLK_LEFT, 0},
                           {0, SDLK_UP, 0},
                           {1, SDLK_DOWN, 3},
                           {1, SDLK_LEFT, 0},
                           {1, SDLK_UP, 1},
                           {1, SDLK_RIGHT, 1},
                           {2, SDLK_UP, 0},
                           {2, SDLK_RIGHT, 3},
                           {2, SDLK_LEFT, 2},
                           {2, SDLK_DOWN, 2},
                           {3, SDLK_UP, 1},
                           {3, SDLK_LEFT, 2},
                           {3, SDLK_RIGHT, 3},
                           {3, SDLK_DOWN, 3},
                       });
}

TEST(MoveRectFocus, SingleColumnAndOutOfRangeIndices) {
    const std::vector<Rect> column = {
        {160, 436, 1120, 88}, {160, 548, 1120, 88}, {160, 660, 1120, 88}, {160, 772, 1120, 88}};
    // An absent, negative or too large start acts as index 0: Down gives 1, Up and Left give 0.
    std::vector<MoveCase> cases = {
        {0, SDLK_UP, 0},    {3, SDLK_DOWN, 3},
        {0, SDLK_DOWN, 1},  {2, SDLK_UP, 1},
        {1, SDLK_DOWN, 2},  {std::nullopt, SDLK_DOWN, 1},
        {-1, SDLK_DOWN, 1}, {4, SDLK_DOWN, 1},
        {99, SDLK_DOWN, 1}, {std::nullopt, SDLK_UP, 0},
        {-7, SDLK_LEFT, 0},
    };
    // All four centres have x 720, so Left and Right find nothing to move to.
    for (int i = 0; i < 4; ++i) {
        cases.push_back({i, SDLK_LEFT, i});
        cases.push_back({i, SDLK_RIGHT, i});
    }
    expect_moves(column, cases);
}

TEST(MoveRectFocus, NearestLineInTheKeyDirectionWins) {
    // Current centre (500, 500). A: 80 up, 500 to the side. B: 100 straight up.
    const Rect current{450, 475, 100, 50};
    // Centres are (1000, 420) and (500, 400), so a wins on 80 against 100 although b is much
    // closer in a straight line.
    const Rect a{950, 395, 100, 50};
    const Rect b{450, 375, 100, 50};
    expect_moves({current, a, b}, {{0, SDLK_UP, 1}});
    expect_moves({current, b, a}, {{0, SDLK_UP, 2}});
    // Equally far up: the one less far to the side wins whatever its index.
    const Rect far_side{850, 375, 100, 50};
    const Rect near_side{500, 375, 100, 50};
    expect_moves({current, far_side, near_side}, {{0, SDLK_UP, 2}});
    // Same for Right: the nearest column, not the best aligned.
    const Rect right_far_aligned{750, 475, 100, 50};
    const Rect right_near_low{600, 875, 100, 50};
    expect_moves({current, right_far_aligned, right_near_low}, {{0, SDLK_RIGHT, 2}});
}

TEST(MoveRectFocus, TiesGoToTheLowerIndex) {
    const Rect current{450, 475, 100, 50};
    const Rect up_left{300, 375, 100, 50};
    const Rect up_right{600, 375, 100, 50};
    // Both candidates are 100 up and 150 to the side. Swapping them, then putting the focused
    // rectangle last, shows that list position alone decides.
    expect_moves({current, up_left, up_right}, {{0, SDLK_UP, 1}});
    expect_moves({current, up_right, up_left}, {{0, SDLK_UP, 1}});
    expect_moves({up_left, up_right, current}, {{2, SDLK_UP, 0}});
}

// An empty list also answers 0, although no rectangle 0 exists, so a caller must test for
// emptiness before indexing.
TEST(MoveRectFocus, EmptyListAndSingleRectangle) {
    for (SDL_Keycode key : KEYS) {
        for (std::optional<int> from : {std::optional<int>(), std::optional<int>(0),
                                        std::optional<int>(-1), std::optional<int>(3)}) {
            EXPECT_EQ(move_rect_focus({}, from, key), 0) << key_name(key);
            EXPECT_EQ(move_rect_focus({{10, 10, 50, 50}}, from, key), 0) << key_name(key);
        }
    }
}

TEST(MoveRectFocus, FallbackKeepsTheFocusOnTheFarEdge) {
    // An irregular layout: nothing lies strictly beyond the focused rectangle.
    const std::vector<Rect> layout = {
        {0, 0, 80, 40}, {300, 200, 80, 40}, {100, 400, 80, 40}, {40, 120, 80, 40}};
    // Centres are (40, 20), (340, 220), (140, 420) and (80, 140). Left from 1 picks 2, only 200
    // away, before 3 at 260 and 0 at 300.
    expect_moves(layout, {{1, SDLK_RIGHT, 1},
                          {2, SDLK_DOWN, 2},
                          {0, SDLK_UP, 0},
                          {0, SDLK_LEFT, 0},
                          {1, SDLK_LEFT, 2},
                          {3, SDLK_UP, 0}});
    // Centres by floor: 0..101 and 0..100 both have centre x 50, one column.
    expect_moves({{0, 0, 101, 20}, {0, 40, 100, 20}},
                 {{0, SDLK_LEFT, 0}, {0, SDLK_RIGHT, 0}, {1, SDLK_LEFT, 1}, {1, SDLK_RIGHT, 1}});
    // Only an earlier rectangle with the very same centre takes the focus over.
    const std::vector<Rect> stacked = {{10, 10, 40, 40}, {20, 20, 20, 20}, {200, 10, 40, 40}};
    // The first two share centre (30, 30), so neither lies strictly beyond the other; from 1 the
    // focus falls to 0, while 0 keeps it.
    expect_moves(stacked, {{1, SDLK_LEFT, 0}, {0, SDLK_LEFT, 0}, {1, SDLK_UP, 0}});
}

// The ring grows by the padding on every side. The expected radii fit a cap at half the ring's
// shorter side followed by a floor of 8: a 22 x 16 ring cuts 18 to 8, a 212 x 32 one to 16, and a
// 3 x 3 one still gets 8.
TEST(FocusRing, GeometryAndRadius) {
    struct Case {
        Rect rect;
        int padding, radius;
        Rect ring;
        int ring_radius;
    } cases[] = {
        {{0, 0, 10, 4}, 6, 18, {-6, -6, 22, 16}, 8},
        {{50, 60, 100, 100}, 6, 18, {44, 54, 112, 112}, 18},
        {{0, 0, 200, 20}, 6, 18, {-6, -6, 212, 32}, 16},
        {{0, 0, 200, 200}, 6, 0, {-6, -6, 212, 212}, 8},
        {{0, 0, 200, 200}, 0, 40, {0, 0, 200, 200}, 40},
        {{5, 5, 3, 3}, 0, 18, {5, 5, 3, 3}, 8},
    };
    for (const Case& c : cases) {
        const FocusRing ring = focus_ring(c.rect, c.padding, c.radius);
        EXPECT_EQ(ring.rect, c.ring);
        EXPECT_EQ(ring.radius, c.ring_radius);
    }
    EXPECT_EQ(focus_ring({0, 0, 10, 4}).radius, 8);
    EXPECT_EQ(focus_ring({0, 0, 100, 100}).rect, (Rect{-6, -6, 112, 112}));
}

// Needs a 4-byte pixel format and a point inside the surface. Rows are found through pitch, which
// may exceed the width in bytes. A format without alpha reads back as alpha 255, matching BG and
// ACCENT.
Color pixel(SDL_Surface* s, int x, int y) {
    Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch +
                                                static_cast<std::ptrdiff_t>(x) * 4);
    Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST(FocusRing, CoversTheBandTwoToSixPixelsOutside) {
    // Declared first so that it is destroyed after both surfaces.
    SdlSession sdl;
    constexpr Color BG{248, 249, 254, 255};
    constexpr Color ACCENT{30, 90, 200, 255};
    const Rect button{40, 30, 160, 80};
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 240, 140, 32, SDL_PIXELFORMAT_RGB888));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, BG.r, BG.g, BG.b));
    draw_rect_focus(s.get(), button, ACCENT);

    // Walking outward from the middle of each edge: 1-2 gap, 3-6 ring, then clear.
    struct Edge {
        // Start pixel on the button's edge and the outward direction; right() and bottom() are one
        // past the last pixel, hence the - 1.
        int x, y, step_x, step_y;
    } edges[] = {
        {button.centerx(), button.top(), 0, -1},
        {button.centerx(), button.bottom() - 1, 0, 1},
        {button.left(), button.centery(), -1, 0},
        {button.right() - 1, button.centery(), 1, 0},
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(pixel(s.get(), e.x, e.y), BG) << "the button itself is untouched";
        for (int d = 1; d <= 9; ++d) {
            // A 4-pixel band drawn inward from 6 pixels out covers distances 3 to 6.
            const Color expected = d >= 3 && d <= 6 ? ACCENT : BG;
            EXPECT_EQ(pixel(s.get(), e.x + d * e.step_x, e.y + d * e.step_y), expected)
                << "distance " << d;
        }
    }
    // Rounded, and nothing past the ring's rectangle.
    const Rect ring = button.inflate(12, 12);
    EXPECT_EQ(pixel(s.get(), ring.left(), ring.top()), BG);
    EXPECT_EQ(pixel(s.get(), ring.right() - 1, ring.bottom() - 1), BG);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (!ring.contains(x, y)) {
                ASSERT_EQ(pixel(s.get(), x, y), BG) << x << ", " << y;
            }
        }
    }
    // Same size, format and background as s, so that any difference comes from the ring alone.
    SurfacePtr expected(SDL_CreateRGBSurfaceWithFormat(0, 240, 140, 32, SDL_PIXELFORMAT_RGB888));
    SDL_FillRect(expected.get(), nullptr, SDL_MapRGB(expected->format, BG.r, BG.g, BG.b));
    outline_rounded_rect(expected.get(), ring, ACCENT, 18, 4);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            ASSERT_EQ(pixel(s.get(), x, y), pixel(expected.get(), x, y)) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace hwirodam::test
