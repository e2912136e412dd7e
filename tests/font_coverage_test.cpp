// The provisioned Korean font has a glyph for every character the game shows,
// and load_ui_font draws Korean with it.
#include "constants.h"
#include "language.h"
#include "levels.h"
#include "platform_utils.h"
#include "shown_texts.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using test::decode_utf8;
using test::shown_texts;

// The decoder every font test reads the texts with.
TEST(Utf8Decoding, RejectsBrokenText) {
    // The character 휘 is the bytes ED 9C 98, which decode to 0xD718; the next line uses the same
    // bytes without the last one.
    EXPECT_EQ(decode_utf8("A휘"), (std::vector<std::uint32_t>{0x41, 0xD718}));
    EXPECT_EQ(decode_utf8("\xED\x9C"), std::nullopt);      // cut short
    EXPECT_EQ(decode_utf8("\xC0\xAF"), std::nullopt);      // overlong
    EXPECT_EQ(decode_utf8("\xED\xA0\x80"), std::nullopt);  // surrogate
    EXPECT_EQ(decode_utf8("\xFF"), std::nullopt);
}

// Opens the provisioned file directly with SDL_ttf rather than through load_ui_font, so a fallback
// font cannot hide a missing glyph. Members are destroyed in reverse order, so font_ must stay
// declared after sdl_ to be closed while the session still exists.
class FontCoverage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(test::korean_font_path()))
            << "the build provisions " << test::korean_font_path();
        font_.reset(TTF_OpenFont(test::korean_font_path().string().c_str(), FONT_SIZE_MEDIUM));
        ASSERT_NE(font_, nullptr) << TTF_GetError();
    }

    test::SdlSession sdl_;
    TtfFontPtr font_;
};

TEST_F(FontCoverage, EveryShownCharacterHasAGlyph) {
    const auto texts = shown_texts();
    ASSERT_FALSE(FACTS.empty());
    ASSERT_FALSE(FILLERS.empty());
    ASSERT_FALSE(TRANSLATIONS.empty());

    // Each code point is looked up once, so hangul counts distinct syllables and a missing glyph
    // is reported once, under the first text that shows it.
    std::set<std::uint32_t> checked;
    std::size_t hangul = 0;
    for (const auto& t : texts) {
        SCOPED_TRACE(t.where + ": " + t.text);
        const auto code_points = decode_utf8(t.text);
        ASSERT_TRUE(code_points.has_value()) << "not valid UTF-8";
        for (std::uint32_t cp : *code_points) {
            if (cp == '\n' || !checked.insert(cp).second) {
                continue;
            }
            // The range holds the precomposed Hangul syllables: 휘 (U+D718) counts, a lone letter
            // such as ㄱ (U+3131) does not.
            hangul += (cp >= 0xAC00 && cp <= 0xD7A3) ? 1 : 0;
            EXPECT_TRUE(TTF_GlyphIsProvided32(font_.get(), cp))
                << "no glyph for U+" << std::hex << std::uppercase << cp;
        }
    }
    // The tables really are Korean: a glyph check over ASCII alone would prove little.
    EXPECT_GT(hangul, 200u);
}

TEST_F(FontCoverage, UiFontDrawsKoreanFromTheProvisionedFile) {
    const Font font = load_ui_font(FONT_SIZE_LARGE);
    const char* family = TTF_FontFaceFamilyName(font.raw());
    const char* expected = TTF_FontFaceFamilyName(font_.get());
    // EXPECT_STREQ treats two null pointers as equal, so both names must be proved present first.
    ASSERT_NE(family, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_STREQ(family, expected) << "the UI font must come from assets/fonts/malgun.ttf";

    const SurfacePtr text = font.render(GAME_TITLE + " 이것을 외워 두세요", COLORS.BLACK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->h, font.height());
    EXPECT_GT(text->w, 0);
    EXPECT_EQ(text->w, font.measure(GAME_TITLE + " 이것을 외워 두세요"));

    // A fixed format puts alpha in the top byte of each 32-bit pixel, whatever format render
    // returned.
    SurfacePtr argb(SDL_ConvertSurfaceFormat(text.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    ASSERT_NE(argb, nullptr);
    int inked = 0;
    int off_colour = 0;
    for (int y = 0; y < argb->h; ++y) {
        // The pitch is in bytes and may exceed four times the width, so rows are stepped through a
        // byte pointer.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            // Fainter pixels, such as smoothed glyph edges, are left out of both counts.
            if ((row[x] >> 24) > 200) {
                ++inked;
                off_colour += (row[x] & 0xFFFFFFu) != ((50u << 16) | (52u << 8) | 62u) ? 1 : 0;
            }
        }
    }
    // Without this, an image with no ink would pass the colour check with a count of zero.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(off_colour, 0) << "ink must be drawn in the colour asked for";
}

}  // namespace
}  // namespace hwirodam
