// Font rendering through its cache of recent images: every call hands out a
// picture of its own, for the colour asked.
#include "constants.h"
#include "platform_utils.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace hwirodam::test {
namespace {

std::vector<Uint32> pixels(SDL_Surface* s) {
    std::vector<Uint32> out;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    SDL_UnlockSurface(s);
    return out;
}

TEST(FontCache, RepeatedRenderingsAreEqualAndIndependent) {
    SdlSession sdl;
    Font font = load_ui_font(40);
    const std::string text = "병원 예약은 목요일입니다.";
    SurfacePtr first = font.render(text, Color{50, 52, 62});
    ASSERT_TRUE(first);
    const std::vector<Uint32> original = pixels(first.get());
    // Spoiling the caller's copy must not reach the next caller.
    SDL_FillRect(first.get(), nullptr, 0xFFFFFFFF);
    SurfacePtr second = font.render(text, Color{50, 52, 62});
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(pixels(second.get()), original);

    SurfacePtr red = font.render(text, Color{215, 95, 95});
    ASSERT_TRUE(red);
    EXPECT_EQ(red->w, second->w);
    EXPECT_NE(pixels(red.get()), original) << "another colour is another image";
}

// The game's three sizes come from one read of its font file: each draws
// exactly what the same size opened from the file draws.
TEST(FontFromOneRead, DrawsAsTheFileOpenedDirectly) {
    SdlSession sdl;
    const std::optional<std::string> path = get_font_path();
    ASSERT_TRUE(path) << "the game's font file is in the build tree";
    const std::string texts[] = {"휘로담", "병원 예약은 목요일입니다.", "I ESC 1/20",
                                 "가나다 0123 ?!"};
    const Color colors[] = {Color{50, 52, 62}, Color{215, 95, 95}};
    for (int size : {FONT_SIZE_LARGE, FONT_SIZE_MEDIUM, FONT_SIZE_SMALL, FONT_SIZE_LARGE}) {
        Font loaded = load_ui_font(size);
        Font direct(TtfFontPtr(TTF_OpenFont(path->c_str(), size)), size);
        ASSERT_NE(direct.raw(), nullptr) << size;
        EXPECT_EQ(loaded.height(), direct.height()) << size;
        EXPECT_EQ(loaded.line_size(), direct.line_size()) << size;
        for (const std::string& text : texts) {
            for (const Color& color : colors) {
                SurfacePtr a = loaded.render(text, color);
                SurfacePtr b = direct.render(text, color);
                ASSERT_TRUE(a && b) << size << " " << text;
                ASSERT_EQ(a->w, b->w) << size << " " << text;
                ASSERT_EQ(a->h, b->h) << size << " " << text;
                EXPECT_EQ(pixels(a.get()), pixels(b.get())) << size << " " << text;
            }
        }
    }
}

TEST(FontCache, ManyTextsStayCorrect) {
    SdlSession sdl;
    Font font = load_ui_font(28);
    // More distinct texts than the cache holds, twice over.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::string text = "문항 " + std::to_string(i) + " / 300";
            SurfacePtr image = font.render(text, Color{0, 0, 0});
            ASSERT_TRUE(image);
            EXPECT_EQ(image->w, font.measure(text)) << text;
            EXPECT_EQ(image->h, font.height());
        }
    }
    SurfacePtr empty = font.render("", Color{0, 0, 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->w, 0);
    EXPECT_EQ(font.measure(""), 0);
}

}  // namespace
}  // namespace hwirodam::test
