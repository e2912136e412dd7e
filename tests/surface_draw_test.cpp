// Rounded rectangles, the veil, blits and smooth scaling, read back pixel by
// pixel from real SDL surfaces.
#include "surface_draw.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace hwirodam::test {
namespace {

// RGB565 cannot hold these values exactly, so a test that runs on that format compares against
// stored(s, BG) rather than BG itself. The ARGB8888 tests can compare with BG directly.
constexpr Color BG{248, 249, 254, 255};
constexpr Color INK{40, 90, 200, 255};
// Differs from INK in each channel, so an outline drawn over a fill can be told from the fill
// beneath it.
constexpr Color EDGE{200, 30, 60, 255};

// SDL_FillRect writes the mapped value without blending, so a translucent or fully transparent
// fill lands in the surface as given. Formats without an alpha channel drop the fill's alpha and
// read back as 255.
SurfacePtr make_surface(int w, int h, Uint32 format, Color fill = BG) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    EXPECT_NE(s, nullptr) << SDL_GetError();
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, fill.r, fill.g, fill.b, fill.a));
    return s;
}

// Decodes one pixel through the surface's own format. There is no bounds check, so callers must
// keep x and y inside the surface. The lock matters for RLE surfaces, whose pixel memory may only
// be read between lock and unlock.
Color pixel(SDL_Surface* s, int x, int y) {
    SDL_LockSurface(s);
    // Rows are stepped by pitch, which counts bytes and may include padding: a 31-pixel RGB24 row
    // holds 93 bytes of pixels, but the next row can start later than that.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) +
                     static_cast<std::ptrdiff_t>(y) * s->pitch +
                     static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel;
    Uint32 v = 0;
    switch (s->format->BytesPerPixel) {
        case 2:
            v = *reinterpret_cast<const Uint16*>(p);
            break;
        case 3:
            // No integer type is three bytes wide, and a four-byte read would run past the last
            // pixel. The bytes are joined in the host's order so that the format's masks apply to
            // the result.
            v = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                                : (p[0] | p[1] << 8 | p[2] << 16);
            break;
        default:
            v = *reinterpret_cast<const Uint32*>(p);
    }
    Color c;
    // SDL reports alpha 255 for formats that have no alpha channel, which is why expected colours
    // on those formats are written as opaque.
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    SDL_UnlockSurface(s);
    return c;
}

// The colour as the surface's format stores it.
Color stored(SDL_Surface* s, Color c) {
    Color out;
    // Mapping there and back applies the format's own loss of precision, so exact comparison stays
    // possible. In RGB565, INK's 40, 90, 200 is packed as 5, 22, 25 and expands to slightly
    // different values.
    SDL_GetRGBA(SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a), s->format, &out.r, &out.g, &out.b,
                &out.a);
    return out;
}

std::string where(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The tolerance applies to each channel separately, alpha included, so a large error in one cannot
// hide behind three exact ones.
bool near(Color a, Color b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The channels are 8-bit values that a stream would print as characters; std::to_string promotes
// them to int and prints numbers.
std::string show(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

struct FormatCase {
    Uint32 format;
    // Shown in failure traces. SDL's RGB888 constant is a 32-bit format with an unused byte, hence
    // the label XRGB8888; RGB24 is the one with three bytes per pixel.
    const char* name;
};

// Byte-lane formats take the fast path, the 24- and 16-bit ones the generic one.
const FormatCase FORMATS[] = {
    {SDL_PIXELFORMAT_ARGB8888, "ARGB8888"}, {SDL_PIXELFORMAT_RGB888, "XRGB8888"},
    {SDL_PIXELFORMAT_ABGR8888, "ABGR8888"}, {SDL_PIXELFORMAT_RGB24, "RGB24"},
    {SDL_PIXELFORMAT_RGB565, "RGB565"},
};

// One drawing call as data. Because width 0 selects the fill, this struct cannot directly express
// an outline of width 0; EmptySizesDrawNothing uses -1 for that.
struct ShapeCase {
    const char* name;
    Rect rect;
    int radius;
    int width;  // 0 draws the fill
};

// Each rectangle must fit in the 80 x 60 surface with background left around it, or the outside
// check loses its meaning. The set includes a radius that gets clamped, a band wider than its
// radius, and a band of 15 on a 30-high rectangle that closes up completely.
const ShapeCase SHAPES[] = {
    {"fill", {10, 8, 50, 36}, 12, 0},
    {"fill square corners", {10, 8, 50, 36}, 0, 0},
    {"fill radius 2", {10, 8, 50, 36}, 2, 0},
    {"outline", {10, 8, 50, 36}, 12, 3},
    {"outline wider than radius", {10, 8, 50, 36}, 2, 5},
    {"outline square corners", {10, 8, 50, 36}, 0, 1},
    {"outline radius clamped", {10, 8, 60, 30}, 1000, 4},
    {"outline thick as the rect", {10, 8, 40, 30}, 10, 15},
    {"ring radius 18", {4, 4, 70, 50}, 18, 4},
};

void draw_shape(SDL_Surface* s, const ShapeCase& c, Color color) {
    if (c.width == 0) {
        fill_rounded_rect(s, c.rect, color, c.radius);
    } else {
        outline_rounded_rect(s, c.rect, color, c.radius, c.width);
    }
}

// Derives the expected picture from the rectangle alone, without a reference image: background
// outside, ink walking inward from the edge middles, and corners cut or square depending on the
// radius.
TEST(RoundedRect, StaysInsideGrowsInwardAndRoundsTheCorner) {
    // Declared first so that it is destroyed last, after the surfaces made in the loops below.
    SdlSession sdl;
    for (const FormatCase& f : FORMATS) {
        for (const ShapeCase& c : SHAPES) {
            SCOPED_TRACE(std::string(f.name) + " " + c.name);
            SurfacePtr s = make_surface(80, 60, f.format);
            draw_shape(s.get(), c, INK);
            const Color bg = stored(s.get(), BG);
            const Color ink = stored(s.get(), INK);
            const Rect& r = c.rect;
            for (int y = 0; y < s->h; ++y) {
                for (int x = 0; x < s->w; ++x) {
                    if (!r.contains(x, y)) {
                        // ASSERT leaves the test at the first stray pixel; EXPECT could report
                        // thousands of them for a single wrong shape.
                        ASSERT_EQ(pixel(s.get(), x, y), bg) << "outside at " << where(x, y);
                    }
                }
            }
            // Repeats the clamp expected of the drawing code. For the 60 x 30 case, radius 1000
            // becomes 15, so the left and right edges have no straight part (30 > 30 is false) and
            // are skipped below.
            const int radius = std::min(c.radius, std::min(r.w, r.h) / 2);
            // An outline whose opposite bands meet leaves no hole and must look like a fill: width
            // 15 on the 40 x 30 rectangle gives 2 * 15 >= 30.
            const bool solid = c.width == 0 || 2 * c.width >= std::min(r.w, r.h);
            // Middles of the four edges, walking inward; only where the edge has
            // a straight part.
            struct Edge {
                // The step points inward from the starting pixel. depth_limit is half the
                // rectangle along that direction, so a walk from each side reaches the middle
                // without crossing it.
                bool straight;
                int x, y, step_x, step_y, depth_limit;
            };
            const Edge edges[] = {
                {r.w > 2 * radius, r.centerx(), r.top(), 0, 1, r.h / 2},
                {r.w > 2 * radius, r.centerx(), r.bottom() - 1, 0, -1, r.h / 2},
                {r.h > 2 * radius, r.left(), r.centery(), 1, 0, r.w / 2},
                {r.h > 2 * radius, r.right() - 1, r.centery(), -1, 0, r.w / 2},
            };
            for (const Edge& e : edges) {
                if (!e.straight) {
                    continue;
                }
                // A 50 x 36 fill is followed for 18 pixels from the top, while an outline of width
                // 3 is followed for depths 0 to 2.
                const int painted = solid ? e.depth_limit : c.width;
                for (int d = 0; d < painted; ++d) {
                    EXPECT_EQ(pixel(s.get(), e.x + d * e.step_x, e.y + d * e.step_y), ink)
                        << "depth " << d;
                }
                if (!solid) {
                    // The first two pixels past the band must be pure background. This pins the
                    // width exactly and rules out a soft inner edge on the straight parts.
                    for (int d : {c.width, c.width + 1}) {
                        EXPECT_EQ(pixel(s.get(), e.x + d * e.step_x, e.y + d * e.step_y), bg)
                            << "depth " << d;
                    }
                }
            }
            const Point corners[] = {{r.left(), r.top()},
                                     {r.right() - 1, r.top()},
                                     {r.left(), r.bottom() - 1},
                                     {r.right() - 1, r.bottom() - 1}};
            for (Point p : corners) {
                // From radius 2 upwards the corner pixel must get no paint at all, not even a
                // faint blend. Radius 1 is not checked, and no entry in SHAPES ends up with it.
                if (radius >= 2) {
                    EXPECT_EQ(pixel(s.get(), p.x, p.y), bg) << "corner " << where(p.x, p.y);
                } else if (radius == 0) {
                    EXPECT_EQ(pixel(s.get(), p.x, p.y), ink) << "corner " << where(p.x, p.y);
                }
            }
        }
    }
}

// Draws the same geometry as a fill, as an outline, and as an outline over a fill, then uses the
// plain fill to classify each pixel as outside, soft rim or solid.
TEST(RoundedRect, FillAndOutlineMeetAtTheOuterEdge) {
    SdlSession sdl;
    const ShapeCase cases[] = {
        {"radius 12 width 3", {10, 8, 50, 36}, 12, 3},
        {"radius 3 width 6", {10, 8, 50, 36}, 3, 6},
        {"radius 18 width 4", {4, 4, 70, 50}, 18, 4},
        {"radius 7 width 1", {5, 5, 31, 23}, 7, 1},
    };
    for (const FormatCase& f : FORMATS) {
        for (const ShapeCase& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " " + c.name);
            SurfacePtr fill = make_surface(80, 60, f.format);
            SurfacePtr outline = make_surface(80, 60, f.format);
            SurfacePtr both = make_surface(80, 60, f.format);
            fill_rounded_rect(fill.get(), c.rect, INK, c.radius);
            outline_rounded_rect(outline.get(), c.rect, INK, c.radius, c.width);
            fill_rounded_rect(both.get(), c.rect, INK, c.radius);
            // The outline goes on after the fill, so EDGE covers INK in the band and the checks
            // below can find where one colour ends and the other begins.
            outline_rounded_rect(both.get(), c.rect, EDGE, c.radius, c.width);
            const Color bg = stored(fill.get(), BG);
            const Color ink = stored(fill.get(), INK);
            int partial = 0;
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 80; ++x) {
                    const Color f_px = pixel(fill.get(), x, y);
                    const Color o_px = pixel(outline.get(), x, y);
                    if (f_px == bg) {
                        ASSERT_EQ(o_px, bg) << "outline beyond the fill at " << where(x, y);
                        ASSERT_EQ(pixel(both.get(), x, y), bg) << where(x, y);
                    } else if (f_px != ink) {
                        // The fill's soft rim: the outline covers it exactly as much.
                        ++partial;
                        // Both shapes use INK over the same background, so equal pixels mean equal
                        // coverage.
                        ASSERT_EQ(o_px, f_px) << "rim differs at " << where(x, y);
                    } else {
                        // Where the fill is solid, no background may show through the combined
                        // drawing, neither in the band nor at its inner curve.
                        ASSERT_NE(pixel(both.get(), x, y), bg) << where(x, y);
                    }
                }
            }
            // Without this count, hard-edged corners would pass, because the rim branch above
            // would simply not run.
            EXPECT_GT(partial, 0) << "corners are anti-aliased";
            // Along the top edge the outline gives way to the fill with no gap.
            const Rect& r = c.rect;
            EXPECT_EQ(pixel(both.get(), r.centerx(), r.top()), stored(both.get(), EDGE));
            // The last row of the band. With top 8 and width 3, rows 8 to 10 are EDGE and row 11
            // is already INK.
            EXPECT_EQ(pixel(both.get(), r.centerx(), r.top() + c.width - 1),
                      stored(both.get(), EDGE));
            EXPECT_EQ(pixel(both.get(), r.centerx(), r.top() + c.width), ink);
            EXPECT_EQ(pixel(both.get(), r.left() + c.width, r.centery()), ink);
        }
    }
}

// The band keeps its width round the corners: it is the fill less the fill of
// the rectangle inset by the width, with the radius shrunk by the width.
TEST(RoundedRect, OutlineIsTheFillLessTheInsetFill) {
    SdlSession sdl;
    const ShapeCase cases[] = {
        {"radius 18 width 4", {4, 4, 70, 50}, 18, 4},
        {"radius 12 width 6", {10, 8, 50, 36}, 12, 6},
        {"radius 4 width 6", {10, 8, 50, 36}, 4, 6},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr outline = make_surface(80, 60, SDL_PIXELFORMAT_ARGB8888);
        SurfacePtr outer = make_surface(80, 60, SDL_PIXELFORMAT_ARGB8888);
        SurfacePtr inner = make_surface(80, 60, SDL_PIXELFORMAT_ARGB8888);
        outline_rounded_rect(outline.get(), c.rect, INK, c.radius, c.width);
        fill_rounded_rect(outer.get(), c.rect, INK, c.radius);
        // The inset takes the width off both sides, hence the factor 2: {4, 4, 70, 50} with width
        // 4 becomes {8, 8, 62, 42} with radius 14. With radius 4 and width 6 the difference is
        // negative, so max() makes the inner corners square.
        fill_rounded_rect(inner.get(), c.rect.inflate(-2 * c.width, -2 * c.width), INK,
                          std::max(0, c.radius - c.width));
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                const Color o = pixel(outline.get(), x, y);
                const Color in = pixel(inner.get(), x, y);
                if (in == BG) {
                    // Outside the inner shape the outline must match the outer fill, soft outer
                    // rim included.
                    ASSERT_EQ(o, pixel(outer.get(), x, y)) << where(x, y);
                } else if (in == INK) {
                    ASSERT_EQ(o, BG) << where(x, y);
                } else {
                    // On the inner shape's soft rim the band is also partly covered, so it may be
                    // neither plain background nor full ink. The exact blend is left open.
                    ASSERT_NE(o, BG) << where(x, y);
                    ASSERT_NE(o, INK) << where(x, y);
                }
            }
        }
    }
}

// Reports the first differing position and stops there. It walks the size of a, so b must be at
// least as large.
bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (pixel(a, x, y) != pixel(b, x, y)) {
                ADD_FAILURE() << "differs at " << where(x, y);
                return false;
            }
        }
    }
    return true;
}

TEST(RoundedRect, RadiusIsClampedToHalfTheShorterSide) {
    SdlSession sdl;
    // Half of 30 is 15; half of 21 is 10 by integer division, so 11 is one too many; a negative
    // radius becomes 0.
    struct Case {
        Rect rect;
        int asked;
        int effective;
    } cases[] = {
        {{5, 5, 60, 30}, 1000, 15},
        {{5, 5, 21, 40}, 11, 10},
        {{5, 5, 40, 40}, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SurfacePtr asked = make_surface(80, 60, SDL_PIXELFORMAT_ARGB8888);
        SurfacePtr effective = make_surface(80, 60, SDL_PIXELFORMAT_ARGB8888);
        fill_rounded_rect(asked.get(), c.rect, INK, c.asked);
        // The outline is drawn as well, since it takes its own radius and must clamp it the same
        // way as the fill.
        outline_rounded_rect(asked.get(), c.rect, EDGE, c.asked, 3);
        fill_rounded_rect(effective.get(), c.rect, INK, c.effective);
        outline_rounded_rect(effective.get(), c.rect, EDGE, c.effective, 3);
        EXPECT_TRUE(same_pixels(asked.get(), effective.get()));
    }
}

TEST(RoundedRect, EmptySizesDrawNothing) {
    SdlSession sdl;
    const ShapeCase cases[] = {
        {"zero width", {10, 10, 0, 20}, 5, 0},
        {"zero height", {10, 10, 20, 0}, 5, 2},
        {"negative width", {30, 10, -9, 20}, 5, 0},
        {"negative height", {10, 30, 20, -9}, 5, 2},
        {"outline width zero", {10, 10, 20, 20}, 5, -1},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr s = make_surface(50, 50, SDL_PIXELFORMAT_ARGB8888);
        SurfacePtr clean = make_surface(50, 50, SDL_PIXELFORMAT_ARGB8888);
        // Width -1 marks the outline of width 0, which draw_shape would otherwise treat as a fill.
        if (c.width < 0) {
            outline_rounded_rect(s.get(), c.rect, INK, c.radius, 0);
        } else {
            draw_shape(s.get(), c, INK);
        }
        EXPECT_TRUE(same_pixels(s.get(), clean.get()));
    }
    // Null targets must be accepted quietly. Nothing is asserted here; returning without a crash
    // is the check.
    fill_rounded_rect(nullptr, {0, 0, 10, 10}, INK, 2);
    outline_rounded_rect(nullptr, {0, 0, 10, 10}, INK, 2, 2);
    blend_veil(nullptr, INK);
}

TEST(RoundedRect, ClipsToTheSurfaceAndItsClipRect) {
    SdlSession sdl;
    // Hanging over the top and left of the surface and past its bottom.
    SurfacePtr s = make_surface(40, 30, SDL_PIXELFORMAT_RGB888);
    // The right edge is at -25 + 60 = 35, exclusive, so a band of 6 covers columns 29 to 34. The
    // bottom edge at 60 lies below the 30-row surface.
    fill_rounded_rect(s.get(), {-25, -20, 60, 80}, INK, 10);
    outline_rounded_rect(s.get(), {-25, -20, 60, 80}, EDGE, 10, 6);
    const Color ink = stored(s.get(), INK);
    const Color edge = stored(s.get(), EDGE);
    const Color bg = stored(s.get(), BG);
    // Row 15 crosses the right band, columns 29 to 34.
    const std::pair<int, Color> row[] = {{0, ink},   {20, ink}, {28, ink}, {29, edge},
                                         {34, edge}, {35, bg},  {39, bg}};
    for (const auto& [x, expected] : row) {
        EXPECT_EQ(pixel(s.get(), x, 15), expected) << where(x, 15);
    }

    SurfacePtr clipped = make_surface(40, 30, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect clip{10, 5, 15, 12};
    // The clip covers columns 10 to 24 and rows 5 to 16. All three drawing calls reach beyond it,
    // so any that ignored it would change a pixel outside.
    SDL_SetClipRect(clipped.get(), &clip);
    fill_rounded_rect(clipped.get(), {0, 0, 40, 30}, INK, 12);
    outline_rounded_rect(clipped.get(), {0, 0, 40, 30}, EDGE, 12, 3);
    blend_veil(clipped.get(), Color{0, 0, 0, 100});
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 25 && y >= 5 && y < 17;
            if (inside) {
                ASSERT_NE(pixel(clipped.get(), x, y), BG) << where(x, y);
            } else {
                ASSERT_EQ(pixel(clipped.get(), x, y), BG) << where(x, y);
            }
        }
    }
}

TEST(RoundedRect, DrawsOnASurfaceThatMustBeLocked) {
    SdlSession sdl;
    SurfacePtr s = make_surface(40, 30, SDL_PIXELFORMAT_ARGB8888);
    SurfacePtr sink = make_surface(40, 30, SDL_PIXELFORMAT_ARGB8888);
    // This only requests RLE; the surface is encoded when it is next blitted, which is why the
    // blit to sink follows.
    SDL_SetSurfaceRLE(s.get(), 1);
    SDL_BlitSurface(s.get(), nullptr, sink.get(), nullptr);  // encodes it
    // Guards the premise: if the surface needed no lock, the rest of the test would prove nothing
    // about locking.
    ASSERT_TRUE(SDL_MUSTLOCK(s.get()));
    fill_rounded_rect(s.get(), {5, 5, 30, 20}, INK, 6);
    outline_rounded_rect(s.get(), {5, 5, 30, 20}, EDGE, 6, 2);
    EXPECT_EQ(pixel(s.get(), 20, 15), INK);
    EXPECT_EQ(pixel(s.get(), 20, 5), EDGE);
    EXPECT_EQ(pixel(s.get(), 5, 5), BG);
    // An opaque veil replaces what it covers, so even the untouched corner pixel must turn black.
    blend_veil(s.get(), Color{0, 0, 0, 255});
    EXPECT_EQ(pixel(s.get(), 5, 5), (Color{0, 0, 0, 255}));
}

TEST(RoundedRect, TranslucentColourBlendsOverTheTarget) {
    SdlSession sdl;
    for (const FormatCase& f : FORMATS) {
        SCOPED_TRACE(f.name);
        SurfacePtr s = make_surface(40, 30, f.format, Color{0, 0, 0, 255});
        fill_rounded_rect(s.get(), {0, 0, 40, 30}, Color{255, 255, 255, 128}, 8);
        // 565 keeps 5 or 6 bits per channel.
        const int tolerance = f.format == SDL_PIXELFORMAT_RGB565 ? 5 : 1;
        EXPECT_TRUE(near(pixel(s.get(), 20, 15), Color{128, 128, 128, 255}, tolerance))
            << show(pixel(s.get(), 20, 15));
        // The corner lies outside the radius of 8, so it keeps the original black.
        EXPECT_EQ(pixel(s.get(), 0, 0), stored(s.get(), Color{0, 0, 0, 255}));
    }
}

TEST(Veil, BlendsOneColourOverTheWholeTarget) {
    SdlSession sdl;
    struct Case {
        const char* name;
        Color under;
        Color veil;
        // Each channel is veil * a + under * (1 - a). White at 222 over red 248 gives (255 * 222 +
        // 248 * 33) / 255, about 254.1. Over a transparent target the colour is not divided by the
        // resulting alpha, so all four channels become 222.
        Color expected;
        Uint32 format;
    } cases[] = {
        {"white over background",
         BG,
         {255, 255, 255, 222},
         {254, 254, 254, 255},
         SDL_PIXELFORMAT_RGB888},
        {"white over background ARGB",
         BG,
         {255, 255, 255, 222},
         {254, 254, 254, 255},
         SDL_PIXELFORMAT_ARGB8888},
        {"white over background ABGR",
         BG,
         {255, 255, 255, 222},
         {254, 254, 254, 255},
         SDL_PIXELFORMAT_ABGR8888},
        {"white over background RGB24",
         BG,
         {255, 255, 255, 222},
         {254, 254, 254, 255},
         SDL_PIXELFORMAT_RGB24},
        {"white over black",
         {0, 0, 0, 255},
         {255, 255, 255, 222},
         {222, 222, 222, 255},
         SDL_PIXELFORMAT_RGB888},
        {"white over black ARGB",
         {0, 0, 0, 255},
         {255, 255, 255, 222},
         {222, 222, 222, 255},
         SDL_PIXELFORMAT_ARGB8888},
        {"red half over blue",
         {0, 0, 200, 255},
         {200, 0, 0, 128},
         {100, 0, 100, 255},
         SDL_PIXELFORMAT_ARGB8888},
        {"over a transparent target",
         {0, 0, 0, 0},
         {255, 255, 255, 222},
         {222, 222, 222, 222},
         SDL_PIXELFORMAT_ARGB8888},
        {"opaque veil", BG, {10, 20, 30, 255}, {10, 20, 30, 255}, SDL_PIXELFORMAT_RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd width, not a multiple of 4 or 8, leaves a remainder for code that handles pixels
        // in groups and can leave padding at the end of RGB24 rows.
        SurfacePtr s = make_surface(31, 17, c.format, c.under);
        blend_veil(s.get(), c.veil);
        // The four corners and the centre show that the first and last rows and columns are
        // reached.
        for (Point p : {Point{0, 0}, Point{30, 0}, Point{0, 16}, Point{30, 16}, Point{15, 8}}) {
            EXPECT_TRUE(near(pixel(s.get(), p.x, p.y), c.expected, 1))
                << show(pixel(s.get(), p.x, p.y)) << " at " << where(p.x, p.y);
        }
    }
}

TEST(Blit, PlacesByTopLeftAndByCentreAndBlendsByAlpha) {
    SdlSession sdl;
    SurfacePtr image = make_surface(3, 5, SDL_PIXELFORMAT_ARGB8888, Color{255, 0, 0, 255});
    // One transparent column on the right.
    SDL_Rect clear{2, 0, 1, 5};
    // The transparent column keeps blue in its colour channels, so a blit that ignored alpha would
    // show up as blue pixels.
    SDL_FillRect(image.get(), &clear, SDL_MapRGBA(image->format, 0, 0, 255, 0));
    // With blending switched off on the image, the blit functions have to blend by alpha
    // regardless, and the mode is checked afterwards.
    SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_NONE);

    struct Case {
        const char* name;
        bool centred;
        int x, y;
        // Centring a 3 x 5 image on (10, 10) starts at 10 - 1 = 9 and 10 - 2 = 8. At (-1, -3), one
        // opaque column and the last two rows remain visible.
        Rect painted;  // the opaque 2 x 5 part
    } cases[] = {
        {"top-left", false, 4, 6, {4, 6, 2, 5}},
        {"centre", true, 10, 10, {9, 8, 2, 5}},
        {"hanging off the top left", false, -1, -3, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr s = make_surface(20, 20, SDL_PIXELFORMAT_RGB888);
        if (c.centred) {
            blit_centered(s.get(), image.get(), c.x, c.y);
        } else {
            blit_at(s.get(), image.get(), c.x, c.y);
        }
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const Color expected =
                    c.painted.contains(x, y) ? Color{255, 0, 0, 255} : stored(s.get(), BG);
                ASSERT_EQ(pixel(s.get(), x, y), expected) << where(x, y);
            }
        }
        // Starts as a different mode from the expected one, so a query that wrote nothing could
        // not pass.
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetSurfaceBlendMode(image.get(), &mode);
        EXPECT_EQ(mode, SDL_BLENDMODE_NONE) << "the image's own blend mode is left alone";
    }
    SurfacePtr s = make_surface(20, 20, SDL_PIXELFORMAT_RGB888);
    // A null image must leave the target untouched.
    blit_at(s.get(), nullptr, 0, 0);
    blit_centered(s.get(), nullptr, 0, 0);
    EXPECT_EQ(pixel(s.get(), 0, 0), stored(s.get(), BG));
}

TEST(SmoothScale, KeepsColourAndAlphaAndAveragesOnReduction) {
    SdlSession sdl;
    struct Case {
        const char* name;
        int from_w, from_h, to_w, to_h;
        Uint32 format;
    } cases[] = {
        {"half size", 520, 260, 260, 130, SDL_PIXELFORMAT_ABGR8888},
        {"odd reduction", 521, 263, 97, 41, SDL_PIXELFORMAT_ARGB8888},
        {"enlargement", 10, 6, 33, 20, SDL_PIXELFORMAT_RGBA8888},
    };
    // The partial alpha reveals a scaler that blends into its output instead of resampling: both
    // the colour and the 128 must survive.
    const Color tone{10, 200, 30, 128};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr source = make_surface(c.from_w, c.from_h, c.format, tone);
        SurfacePtr scaled = smooth_scale(source.get(), c.to_w, c.to_h);
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(scaled->w, c.to_w);
        EXPECT_EQ(scaled->h, c.to_h);
        // Samples a coarse grid rather than each pixel; the source is uniform, so any sampled
        // position must show the same tone.
        for (int y = 0; y < c.to_h; y += 7) {
            for (int x = 0; x < c.to_w; x += 5) {
                ASSERT_TRUE(near(pixel(scaled.get(), x, y), tone, 1))
                    << show(pixel(scaled.get(), x, y)) << " at " << where(x, y);
            }
        }
    }

    // Left half red, right half blue: each side keeps its colour away from the seam.
    SurfacePtr halves = make_surface(520, 260, SDL_PIXELFORMAT_ARGB8888, Color{255, 0, 0, 255});
    SDL_Rect right{260, 0, 260, 260};
    SDL_FillRect(halves.get(), &right, SDL_MapRGBA(halves->format, 0, 0, 255, 255));
    SurfacePtr half = smooth_scale(halves.get(), 260, 130);
    ASSERT_NE(half, nullptr);
    // Column 10 of the result comes from around source column 20 and column 250 from around 500,
    // both far from the seam at 260.
    EXPECT_EQ(pixel(half.get(), 10, 65), (Color{255, 0, 0, 255}));
    EXPECT_EQ(pixel(half.get(), 250, 65), (Color{0, 0, 255, 255}));

    // One white column in four over black: a quarter reduction averages to a
    // quarter grey rather than picking columns.
    SurfacePtr stripes = make_surface(400, 40, SDL_PIXELFORMAT_ARGB8888, Color{0, 0, 0, 255});
    // White falls on columns 0, 4, 8 and so on, so each column of the 100-wide result spans
    // exactly one white and three black ones: 255 / 4 is about 64. Picking columns would give 0 or
    // 255.
    for (int x = 0; x < 400; x += 4) {
        SDL_Rect column{x, 0, 1, 40};
        SDL_FillRect(stripes.get(), &column, SDL_MapRGBA(stripes->format, 255, 255, 255, 255));
    }
    SurfacePtr quarter = smooth_scale(stripes.get(), 100, 10);
    ASSERT_NE(quarter, nullptr);
    for (int x = 0; x < 100; x += 9) {
        EXPECT_TRUE(near(pixel(quarter.get(), x, 5), Color{64, 64, 64, 255}, 2))
            << show(pixel(quarter.get(), x, 5)) << " at column " << x;
    }

    // A missing source or a size that is not positive yields a null surface, so callers have to
    // check the result before using it.
    EXPECT_EQ(smooth_scale(nullptr, 10, 10), nullptr);
    EXPECT_EQ(smooth_scale(stripes.get(), 0, 10), nullptr);
    EXPECT_EQ(smooth_scale(stripes.get(), 10, -1), nullptr);
}

}  // namespace
}  // namespace hwirodam::test
