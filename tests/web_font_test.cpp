// The browser build's fonts, checked glyph by glyph. The subset of the Korean
// font packed for the first visit has a glyph with ink for every character
// the game and its host page show and no other Hangul; the fuller font the
// page fetches for a family fact holds all of it and every Hangul syllable
// besides; both draw every glyph exactly as the whole font does. Its built-in
// fallback font is DejaVu Sans Bold's ASCII. The provisioned font passes the
// same coverage checks, so a failure says which of them lacks the glyph.
#include "constants.h"
#include "sdl_handles.h"
#include "shown_texts.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using test::decode_utf8;
using test::shown_texts;
using test::ShownText;

// Every character of the host page's texts: its scripts, markup and styles.
std::vector<ShownText> page_texts() {
    namespace fs = std::filesystem;
    std::vector<ShownText> texts;
    const fs::path web = fs::path(HWIRODAM_SOURCE_ROOT) / "web";
    for (auto it = fs::recursive_directory_iterator(web); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        if (it->is_directory() &&
            (path.filename() == "node_modules" || path.filename() == "tests")) {
            it.disable_recursion_pending();  // the test rig and its packages, not the page
            continue;
        }
        const auto ext = path.extension();
        if (it->is_regular_file() && (ext == ".js" || ext == ".html" || ext == ".css")) {
            texts.push_back(
                {fs::relative(path, web.parent_path()).generic_string(), test::read_file(path)});
        }
    }
    return texts;
}

// The 2,350 Hangul syllables of KS X 1001, decoded from EUC-KR by iconv.
std::vector<std::uint32_t> ks_x_1001_hangul() {
    iconv_t cd = iconv_open("UTF-32LE", "EUC-KR");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot decode EUC-KR";
        return {};
    }
    std::vector<std::uint32_t> out;
    for (unsigned lead = 0xB0; lead <= 0xC8; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char decoded[4] = {};
            char* in_ptr = in;
            char* out_ptr = decoded;
            std::size_t in_left = 2;
            std::size_t out_left = 4;
            if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
                out_left != 0) {
                ADD_FAILURE() << "EUC-KR " << std::hex << lead << trail << " does not decode";
                continue;
            }
            std::uint32_t cp = 0;
            std::memcpy(&cp, decoded, 4);  // UTF-32LE on a little-endian host
            out.push_back(SDL_SwapLE32(cp));
        }
    }
    iconv_close(cd);
    return out;
}

bool is_blank(std::uint32_t cp) { return cp == 0x20 || cp == 0xA0 || cp == 0x3000; }

// Missing, present but drawing nothing (NanumSquare maps many syllables it
// has no outline for to empty glyphs), or inked.
enum class Glyph { MISSING, EMPTY, INKED };

Glyph glyph_of(TTF_Font* font, std::uint32_t cp) {
    if (!TTF_GlyphIsProvided32(font, cp)) {
        return Glyph::MISSING;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
        return Glyph::MISSING;
    }
    return maxx > minx && maxy > miny ? Glyph::INKED : Glyph::EMPTY;
}

std::string glyph_problem(TTF_Font* font, std::uint32_t cp) {
    const Glyph g = glyph_of(font, cp);
    if (g == Glyph::INKED || (g == Glyph::EMPTY && is_blank(cp))) {
        return "";
    }
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return std::string(g == Glyph::MISSING ? "no glyph for " : "an empty glyph for ") + name;
}

// Every character of the files the subset is made from (the game's sources
// and the page's, cmake/Assets.cmake): whatever they show, and their comments.
std::set<std::uint32_t> source_code_points() {
    namespace fs = std::filesystem;
    std::vector<ShownText> texts = page_texts();
    for (const char* folder : {"spaced_retrieval", "shared"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(HWIRODAM_SOURCE_ROOT) / folder)) {
            const auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                texts.push_back({entry.path().string(), test::read_file(entry.path())});
            }
        }
    }
    for (const auto& t : shown_texts()) texts.push_back(t);
    std::set<std::uint32_t> out;
    for (const auto& t : texts) {
        if (const auto code_points = decode_utf8(t.text)) {
            out.insert(code_points->begin(), code_points->end());
        }
    }
    return out;
}

bool is_syllable(std::uint32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

struct KoreanFont {
    const char* name;
    std::filesystem::path path;
};

void PrintTo(const KoreanFont& font, std::ostream* os) { *os << font.name; }

class WebFontCoverage : public ::testing::TestWithParam<KoreanFont> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(GetParam().path))
            << "the build provisions " << GetParam().path;
        font_.reset(TTF_OpenFont(GetParam().path.string().c_str(), FONT_SIZE_MEDIUM));
        ASSERT_NE(font_, nullptr) << TTF_GetError();
    }

    test::SdlSession sdl_;
    TtfFontPtr font_;
};

// The fonts that hold every Hangul syllable a caregiver may type.
class WebFontAllHangul : public WebFontCoverage {};

const KoreanFont PROVISIONED{"provisioned", test::korean_font_path()};
const KoreanFont FULLER{"browser_fuller", std::filesystem::u8path(HWIRODAM_TEST_WEB_FULLER_FONT)};

INSTANTIATE_TEST_SUITE_P(
    Fonts, WebFontCoverage,
    ::testing::Values(PROVISIONED,
                      KoreanFont{"browser_subset", std::filesystem::u8path(HWIRODAM_TEST_WEB_FONT)},
                      FULLER),
    [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Fonts, WebFontAllHangul, ::testing::Values(PROVISIONED, FULLER),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WebFontCoverage, EveryShownCharacterHasAGlyph) {
    auto texts = shown_texts();
    ASSERT_FALSE(FACTS.empty());
    ASSERT_FALSE(FILLERS.empty());
    ASSERT_FALSE(TRANSLATIONS.empty());
    const auto page = page_texts();
    ASSERT_GE(page.size(), 3u) << "web/index.html, web/page.js and the modules in web/js";
    texts.insert(texts.end(), page.begin(), page.end());

    std::set<std::uint32_t> checked;
    std::size_t hangul = 0;
    for (const auto& t : texts) {
        SCOPED_TRACE(t.where + (t.where.starts_with("web/") ? std::string() : ": " + t.text));
        const auto code_points = decode_utf8(t.text);
        ASSERT_TRUE(code_points.has_value()) << "not valid UTF-8";
        for (std::uint32_t cp : *code_points) {
            if (cp < 0x20 || cp == 0x7F || !checked.insert(cp).second) {
                continue;  // line breaks, tabs
            }
            hangul += (cp >= 0xAC00 && cp <= 0xD7A3) ? 1 : 0;
            EXPECT_EQ(glyph_problem(font_.get(), cp), "");
        }
    }
    // The tables really are Korean: a glyph check over ASCII alone would prove little.
    EXPECT_GT(hangul, 200u);
}

TEST_P(WebFontAllHangul, EveryHangulSyllableOfKsX1001HasAGlyph) {
    const auto hangul = ks_x_1001_hangul();
    ASSERT_EQ(hangul.size(), 2350u);
    EXPECT_EQ(std::set<std::uint32_t>(hangul.begin(), hangul.end()).size(), 2350u);
    for (std::uint32_t cp : hangul) {
        ASSERT_TRUE(cp >= 0xAC00 && cp <= 0xD7A3) << std::hex << cp;
        EXPECT_EQ(glyph_problem(font_.get(), cp), "");
    }
}

// The first visit's subset, its whole character map: nothing kept that draws
// as nothing, and no syllable its sources do not hold, which would only add
// bytes.
TEST(BrowserFontSubset, KeepsTheShownCharactersAndNoOtherHangul) {
    test::SdlSession sdl;
    TtfFontPtr subset(TTF_OpenFont(HWIRODAM_TEST_WEB_FONT, FONT_SIZE_MEDIUM));
    TtfFontPtr fuller(TTF_OpenFont(HWIRODAM_TEST_WEB_FULLER_FONT, FONT_SIZE_MEDIUM));
    ASSERT_NE(subset, nullptr) << TTF_GetError();
    ASSERT_NE(fuller, nullptr) << TTF_GetError();

    const std::set<std::uint32_t> shown = source_code_points();
    std::size_t mapped = 0;
    std::size_t syllables = 0;
    for (std::uint32_t cp = 0x20; cp <= 0xFFFF; ++cp) {
        if (!TTF_GlyphIsProvided32(subset.get(), cp)) {
            continue;
        }
        ++mapped;
        EXPECT_EQ(glyph_problem(subset.get(), cp), "");
        if (is_syllable(cp)) {
            ++syllables;
            EXPECT_TRUE(shown.contains(cp)) << "U+" << std::hex << cp << " is in no source";
        }
    }
    EXPECT_GE(mapped, 95u + 200u);
    EXPECT_GT(syllables, 200u);
    // KS X 1001's syllables that no source holds come with the fuller font only.
    std::size_t left_out = 0;
    for (std::uint32_t cp : ks_x_1001_hangul()) {
        if (shown.contains(cp)) continue;
        ++left_out;
        EXPECT_FALSE(TTF_GlyphIsProvided32(subset.get(), cp)) << std::hex << cp;
        EXPECT_TRUE(TTF_GlyphIsProvided32(fuller.get(), cp)) << std::hex << cp;
    }
    EXPECT_GT(left_out, 1500u);
    EXPECT_LT(std::filesystem::file_size(HWIRODAM_TEST_WEB_FONT),
              std::filesystem::file_size(HWIRODAM_TEST_WEB_FULLER_FONT) / 4);
}

// The game switches to the fuller font when a family fact needs it: it holds
// every character the first visit's subset has, so the game's own texts draw
// as before, and every syllable the whole font has.
TEST(BrowserFullerFont, HoldsTheSubsetAndEverySyllableOfTheWholeFont) {
    test::SdlSession sdl;
    TtfFontPtr subset(TTF_OpenFont(HWIRODAM_TEST_WEB_FONT, FONT_SIZE_MEDIUM));
    TtfFontPtr fuller(TTF_OpenFont(HWIRODAM_TEST_WEB_FULLER_FONT, FONT_SIZE_MEDIUM));
    TtfFontPtr whole(TTF_OpenFont(test::korean_font_path().string().c_str(), FONT_SIZE_MEDIUM));
    ASSERT_NE(subset, nullptr) << TTF_GetError();
    ASSERT_NE(fuller, nullptr) << TTF_GetError();
    ASSERT_NE(whole, nullptr) << TTF_GetError();
    std::size_t in_subset = 0;
    for (std::uint32_t cp = 0x20; cp <= 0xFFFF; ++cp) {
        if (TTF_GlyphIsProvided32(subset.get(), cp)) {
            ++in_subset;
            EXPECT_TRUE(TTF_GlyphIsProvided32(fuller.get(), cp)) << std::hex << cp;
        }
        if (is_syllable(cp)) {
            EXPECT_EQ(TTF_GlyphIsProvided32(fuller.get(), cp) != 0,
                      TTF_GlyphIsProvided32(whole.get(), cp) != 0)
                << std::hex << cp;
        }
    }
    EXPECT_GT(in_subset, 300u);
    // 똠 is neither in KS X 1001 nor in any text; the whole font maps it.
    EXPECT_TRUE(TTF_GlyphIsProvided32(whole.get(), 0xB620));
    EXPECT_TRUE(TTF_GlyphIsProvided32(fuller.get(), 0xB620));
    EXPECT_FALSE(TTF_GlyphIsProvided32(subset.get(), 0xB620));
}

TEST(BrowserBuiltinFont, HasTheAsciiAndNoMore) {
    test::SdlSession sdl;
    TtfFontPtr font(TTF_OpenFont(HWIRODAM_TEST_WEB_BUILTIN_FONT, FONT_SIZE_SMALL));
    ASSERT_NE(font, nullptr) << TTF_GetError();
    for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) {
        EXPECT_EQ(glyph_problem(font.get(), cp), "");
    }
    EXPECT_FALSE(TTF_GlyphIsProvided32(font.get(), 0xE9));    // é
    EXPECT_FALSE(TTF_GlyphIsProvided32(font.get(), 0xAC00));  // 가
    EXPECT_LT(std::filesystem::file_size(HWIRODAM_TEST_WEB_BUILTIN_FONT),
              std::filesystem::file_size(HWIRODAM_TEST_BUILTIN_FONT) / 10);
}

// Outlines, metrics, kerning and hinting survive subsetting: the same text
// renders to the same pixels from the subset as from the whole font. The
// built-in font leaves its instructions behind, so it is compared unhinted.
TEST(FontSubsets, DrawExactlyAsTheWholeFont) {
    test::SdlSession sdl;
    struct Case {
        const char* name;
        std::filesystem::path whole;
        std::filesystem::path subset;
        std::string text;
        int hinting = TTF_HINTING_NORMAL;
    };
    const Case cases[] = {
        {"Korean", test::korean_font_path(), HWIRODAM_TEST_WEB_FONT,
         GAME_TITLE + " 이것을 외워 두세요 · 전체 점수 240 / 240 AVAWaTo"},
        {"Korean, fuller", test::korean_font_path(), HWIRODAM_TEST_WEB_FULLER_FONT,
         GAME_TITLE + " 이것을 외워 두세요 · 전체 점수 240 / 240 AVAWaTo 힝 쐈 뀄 꿩 쨍 쾅 똠"},
        {"built-in", HWIRODAM_TEST_BUILTIN_FONT, HWIRODAM_TEST_WEB_BUILTIN_FONT,
         "Hwirodam ESC I 0123456789 AVAWaTo {}[]~", TTF_HINTING_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int size : {FONT_SIZE_SMALL, FONT_SIZE_LARGE}) {
            SCOPED_TRACE(size);
            TtfFontPtr whole(TTF_OpenFont(c.whole.string().c_str(), size));
            TtfFontPtr subset(TTF_OpenFont(c.subset.string().c_str(), size));
            ASSERT_NE(whole, nullptr) << TTF_GetError();
            ASSERT_NE(subset, nullptr) << TTF_GetError();
            TTF_SetFontHinting(whole.get(), c.hinting);
            TTF_SetFontHinting(subset.get(), c.hinting);
            EXPECT_EQ(TTF_FontLineSkip(whole.get()), TTF_FontLineSkip(subset.get()));
            EXPECT_EQ(TTF_FontHeight(whole.get()), TTF_FontHeight(subset.get()));
            const SDL_Color ink{50, 52, 62, 255};
            SurfacePtr a(TTF_RenderUTF8_Blended(whole.get(), c.text.c_str(), ink));
            SurfacePtr b(TTF_RenderUTF8_Blended(subset.get(), c.text.c_str(), ink));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(a->w, b->w);
            ASSERT_EQ(a->h, b->h);
            ASSERT_EQ(a->format->format, b->format->format);
            int differing_rows = 0;
            for (int y = 0; y < a->h; ++y) {
                const auto* ra = static_cast<const Uint8*>(a->pixels) +
                                 static_cast<std::ptrdiff_t>(y) * a->pitch;
                const auto* rb = static_cast<const Uint8*>(b->pixels) +
                                 static_cast<std::ptrdiff_t>(y) * b->pitch;
                differing_rows += std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) != 0;
            }
            EXPECT_EQ(differing_rows, 0);
        }
    }
}

}  // namespace
}  // namespace hwirodam
