// Any text and width through wrap_text with the game's real fonts: never
// empty, never loses or changes a word, and breaks lines exactly where the
// greedy rule says, by the font's own measurements.
#include "fuzz_support.h"
#include "platform_utils.h"
#include "senior_helpers.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hwirodam::fuzz {
namespace {

// Wraps fuzz-chosen text with one of three fonts and checks the result against a second wrapping
// done here. The input and the returned lines are both cut into words at white space, and the two
// word lists must match. The words are then refilled greedily with the same font's measurements,
// and the lines must be equal too. The fonts sit in a function-local static that the initializer
// fills before the first input picks one.
bool is_space(char32_t cp) {
    // Unicode's White_Space property.
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// Keeps the source bytes of each unit instead of re-encoding its code point, so words compare byte
// for byte. Runs of white space produce no empty words.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const Unit& u : decode(text)) {
        if (is_space(u.cp)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has unspecified contents, so it is emptied before the next
                // word.
                word.clear();
            }
        } else {
            word.append(text, u.offset, u.length);
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

struct Fonts {
    std::vector<std::unique_ptr<Font>> all;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

}  // namespace
}  // namespace hwirodam::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace hwirodam;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
        std::abort();
    }
    // The game's Korean font at its smallest and largest sizes, and the built-in one.
    for (int size : {28, 67}) {
        TTF_Font* f = TTF_OpenFont(HWIRODAM_FUZZ_KOREAN_FONT, size);
        if (f == nullptr) {
            std::fprintf(stderr, "cannot open %s: %s\n", HWIRODAM_FUZZ_KOREAN_FONT, TTF_GetError());
            std::abort();
        }
        fuzz::fonts().all.push_back(std::make_unique<Font>(TtfFontPtr(f), size));
    }
    fuzz::fonts().all.push_back(std::make_unique<Font>(load_builtin_font(34)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace hwirodam;
    using namespace hwirodam::fuzz;
    FuzzedDataProvider in(data, size);
    const auto& all = fonts().all;
    // Needs at least one font, or size() - 1 would wrap round; the initializer aborts if a font
    // file cannot be opened.
    const Font& font = *all[in.ConsumeIntegralInRange<size_t>(0, all.size() - 1)];
    int max_width = 0;
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            max_width = in.PickValueInArray({INT_MIN, -1, 0, 1, INT_MAX});
            break;
        default:
            max_width = in.ConsumeIntegralInRange(-50, 1500);
            break;
    }
    // Takes all remaining bytes, so the font and width must be drawn before it.
    const std::string text = in.ConsumeRemainingBytesAsString();

    const std::vector<std::string> lines = wrap_text(text, font, max_width);
    FUZZ_REQUIRE(!lines.empty(), "no lines for %s", hex(text).c_str());

    const std::vector<std::string> words = words_of(text);
    std::vector<std::string> wrapped;
    for (const auto& line : lines) {
        for (auto& w : words_of(line)) {
            wrapped.push_back(std::move(w));
        }
    }
    FUZZ_REQUIRE(wrapped == words, "words lost or changed: %zu in, %zu out, text %s", words.size(),
                 wrapped.size(), hex(text).c_str());

    // The greedy rule, by the same font's measurements.
    std::vector<std::string> expected;
    if (words.empty()) {
        // Text with no words still makes one empty line.
        expected.emplace_back();
    } else {
        std::string line = words.front();
        for (size_t k = 1; k < words.size(); ++k) {
            std::string candidate = line + " " + words[k];
            // Only additions are measured: a word wider than max_width keeps a line to itself and
            // is not split. An exact fit still counts, and joining uses one space, so two words
            // parted by several spaces come back with one.
            if (font.measure(candidate) <= max_width) {
                line = std::move(candidate);
            } else {
                expected.push_back(std::move(line));
                line = words[k];
            }
        }
        expected.push_back(std::move(line));
    }
    FUZZ_REQUIRE(lines == expected, "%zu lines, the greedy rule gives %zu, width %d, text %s",
                 lines.size(), expected.size(), max_width, hex(text).c_str());
    return 0;
}
