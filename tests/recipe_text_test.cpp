// HACKING.md's recipe for a new text, walked with a fixture text: this
// program's catalogue is built with tests/fixtures/recipe_texts.inc, as a new
// text joins it, and each step of the recipe is checked on the fixture, from
// the catalogue to the screen. web_font_recipe_test runs the font tests over
// the same catalogue and over the browser subset made with the fixture's file.
#include "constants.h"
#include "engine_harness.h"
#include "sdl_handles.h"
#include "shown_texts.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef HWIRODAM_EXTRA_TRANSLATIONS
#error "built only with the fixture catalogue"
#endif

namespace hwirodam {
namespace {

using test::decode_utf8;
using test::EngineHarness;

const std::map<std::string, std::string> FIXTURE{
#include HWIRODAM_EXTRA_TRANSLATIONS
};

// The recipe's steps, each with the test of this walk that takes it.
struct Step {
    std::string file;
    std::string name;
    std::string walked_by;
};
const std::vector<Step> WALK{
    {"spaced_retrieval/language.cpp", "TRANSLATIONS", "TheCatalogueGivesEachFixtureText"},
    {"tests/shown_texts.h", "shown_texts", "TheFontTestsSeeEachFixtureText"},
    {"cmake/Assets.cmake", "HWIRODAM_SHOWN_TEXT_FILES", "OnlyTheFixtureFileBringsItsGlyphs"},
    {"tests/web_font_test.cpp", "EveryShownCharacterHasAGlyph", "web_font_recipe_test"},
};

// The steps HACKING.md gives for a text the game shows: file and first name.
std::vector<Step> recipe_steps() {
    const std::string text =
        test::read_file(std::filesystem::path(HWIRODAM_SOURCE_ROOT) / "HACKING.md");
    const std::string head = "**A text the game shows:**";
    const auto start = text.find(head);
    if (start == std::string::npos) {
        ADD_FAILURE() << "HACKING.md has no " << head;
        return {};
    }
    std::istringstream lines(text.substr(start + head.size()));
    std::vector<Step> out;
    std::string line;
    while (std::getline(lines, line) && !line.starts_with("**")) {
        if (!line.starts_with("- `")) {
            continue;
        }
        const auto file_end = line.find('`', 3);
        const auto name_start = line.find('`', file_end + 1);
        const auto name_end = line.find('`', name_start + 1);
        if (file_end == std::string::npos || name_end == std::string::npos) {
            ADD_FAILURE() << "a step without a file and a name: " << line;
            continue;
        }
        out.push_back({line.substr(3, file_end - 3),
                       line.substr(name_start + 1, name_end - name_start - 1), ""});
    }
    return out;
}

TEST(TextRecipe, TheWalkTakesEveryStepTheRecipeNames) {
    const auto steps = recipe_steps();
    ASSERT_EQ(steps.size(), WALK.size()) << "a step of the recipe that this walk does not take, "
                                            "or one it takes that the recipe does not name";
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ", walked by " + WALK[i].walked_by);
        EXPECT_EQ(steps[i].file, WALK[i].file);
        EXPECT_EQ(steps[i].name, WALK[i].name);
    }
}

TEST(TextRecipe, TheCatalogueGivesEachFixtureText) {
    ASSERT_FALSE(FIXTURE.empty());
    const LanguageManager language;
    for (const auto& [key, value] : FIXTURE) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(TRANSLATIONS.contains(key)) << "the fixture did not join TRANSLATIONS";
        EXPECT_EQ(TRANSLATIONS.at(key), value);
        EXPECT_EQ(language.get_text(key), value);
    }
}

TEST(TextRecipe, TheFontTestsSeeEachFixtureText) {
    const auto shown = test::shown_texts();
    for (const auto& [key, value] : FIXTURE) {
        SCOPED_TRACE(key);
        bool seen = false;
        for (const auto& t : shown) {
            seen = seen || (t.where == "TRANSLATIONS." + key && t.text == value);
        }
        EXPECT_TRUE(seen) << "shown_texts() leaves the fixture out";
    }
}

// Whether every character of `text` is mapped and, unless blank, has ink.
std::string glyph_problems(TTF_Font* font, const std::string& text) {
    std::string problems;
    const auto code_points = decode_utf8(text);
    if (!code_points) {
        return "not valid UTF-8";
    }
    for (std::uint32_t cp : *code_points) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        const bool mapped = TTF_GlyphIsProvided32(font, cp) != 0 &&
                            TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0;
        if (!mapped || (cp != ' ' && (maxx <= minx || maxy <= miny))) {
            problems += " U+" + std::to_string(cp);
        }
    }
    return problems;
}

// The engine shows each fixture text by its key on the toast, drawn with
// the renderer's own font, every character with ink.
TEST(TextRecipe, TheEngineDrawsEachFixtureTextWithInk) {
    EngineHarness h;
    h.start_and_pass_study();
    SDL_Surface* frame = EngineSeam::frame(*h.game);
    const auto pixels = [frame] {
        const auto* p = static_cast<const Uint8*>(frame->pixels);
        return std::vector<Uint8>(p, p + static_cast<std::ptrdiff_t>(frame->h) * frame->pitch);
    };
    h.game->draw();
    const auto without_toast = pixels();
    for (const auto& [key, value] : FIXTURE) {
        SCOPED_TRACE(key);
        EngineSeam::set_feedback(*h.game, key, COLORS.SUCCESS);
        h.game->draw();
        EXPECT_EQ(h.game->run_state().feedback_text, value);
        EXPECT_NE(pixels(), without_toast) << "no toast drawn";
        EXPECT_EQ(glyph_problems(h.game->renderer().font_medium.raw(), value), "");
    }
}

// The fixture needs the Assets.cmake step: the subset made from the game's
// own sources lacks one of its characters, the one made with the fixture's
// file has them all.
TEST(TextRecipe, OnlyTheFixtureFileBringsItsGlyphs) {
    test::SdlSession sdl;
    TtfFontPtr own(TTF_OpenFont(HWIRODAM_TEST_WEB_FONT, FONT_SIZE_MEDIUM));
    TtfFontPtr walked(TTF_OpenFont(HWIRODAM_TEST_RECIPE_WEB_FONT, FONT_SIZE_MEDIUM));
    ASSERT_NE(own, nullptr) << TTF_GetError();
    ASSERT_NE(walked, nullptr) << TTF_GetError();
    for (const auto& [key, value] : FIXTURE) {
        SCOPED_TRACE(key);
        EXPECT_NE(glyph_problems(own.get(), value), "")
            << "the game's own subset has the fixture's characters: the walk proves nothing";
        EXPECT_EQ(glyph_problems(walked.get(), value), "");
    }
}

}  // namespace
}  // namespace hwirodam
