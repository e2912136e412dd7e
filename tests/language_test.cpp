// The text catalogue: every key's text, the fallback for missing keys, the
// guide text's line structure, and the Korean literals' encoding.
#include "language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hwirodam {
namespace {

// Splits at line feeds the way a renderer does: a final line feed closes the
// last line and opens no empty one after it.
std::vector<std::string> split_lines(const std::string& text) {
    // A line feed closes the current line even when it is empty, so "a\n\nb\n" gives "a", "", "b".
    // An empty text gives no lines.
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Keeps a last line that has no line feed after it: "a\nb" still gives two lines.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// Code points of a UTF-8 string; an empty result for malformed input.
std::vector<char32_t> decode_utf8(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3. A
        // stray continuation byte or a four-byte lead gives 0, so a text with a character above
        // U+FFFF also comes back empty.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        // Must come before the inner loop, which reads length - 1 more bytes without checking the
        // end again.
        if (length == 0 || i + length > text.size()) return {};
        // Drops the length marker and keeps the lead byte's payload: 5 bits for two bytes, 4 bits
        // for three.
        char32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return {};
            // Each continuation byte adds six bits. For 가, bytes EA B0 80: 0xA, then 0x2B0, then
            // 0xAC00.
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

struct KeyCase {
    const char* key;
    const char* text;
};

// One row per catalogue key. EveryKeyGivesItsText also compares the row count with TRANSLATIONS,
// so a key added to the catalogue needs a row here.
const KeyCase KEY_CASES[] = {
    {"press_space", "화면을 눌러 시작하세요"},
    {"controls", "한 가지를 외워 두고 사이사이 다시 떠올려 보세요."},
    {"level", "단계"},
    {"question", "문항"},
    {"score", "점수"},
    {"study_hint", "연구 힌트"},
    {"paper_basis", "간격을 둔 반복 회상 훈련 · 관련 연구를 참고했습니다"},
    {"pick_answer", "알맞은 답을 골라 주세요."},
    {"study_now", "외워 둘 내용을 보세요."},
    {"study_continue", "다 외우셨으면 화면을 누르거나 스페이스를 누르세요."},
    {"correct", "맞았습니다."},
    {"wrong", "괜찮습니다. 천천히 다시 떠올려 보세요."},
    {"complete", "단계를 마쳤습니다."},
    {"all_complete", "모든 단계를 마쳤습니다."},
    {"next_level", "화면을 누르면 다음 단계로 갑니다."},
    {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
    {"press_i", "I: 게임 안내"},
    {"license_title", "게임 안내"},
    {"press_esc", "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다."},
    {"records_waiting", "저장을 기다리는 기록이 있습니다. 기록 파일: {path}"},
    {"records_elsewhere", "게임 폴더에 기록을 쓸 수 없어 이곳에 저장합니다: {path}"},
};

// Entry i is line i + 1 of the guide, without its line feed. The guide test indexes this array by
// line, so both must keep the same length and order.
const char* const LICENSE_LINES[] = {
    "휘로담 안내",
    "",
    "연구 힌트",
    "- 한 번에 몰아서 외우는 것보다, 사이를 두고 여러 번 떠올리는 편이 훨씬 오래 남습니다.",
    "  이를 간격회상(spaced retrieval)이라고 합니다.",
    "- 기억에 어려움이 있는 분도 이 방법으로는 새 정보를 익히고 유지할 수 있다는 연구가 있습니다.",
    "- 사이에 나오는 쉬운 문제들은 간격을 만들어 주는 역할입니다. 부담 없이 답하시면 됩니다.",
    "",
    "조작 방법",
    "- 먼저 외워 둘 내용을 하나 보여 줍니다.",
    "- 다 보셨으면 화면을 누르거나 스페이스를 누르세요.",
    "- 사이사이 쉬운 문제가 나오고, 중간중간 외운 내용을 다시 물어봅니다.",
    "- 단계가 오르면 다시 묻기까지의 간격이 점점 길어집니다.",
    "",
    "이 게임에 나오는 내용은 훈련을 위해 지어낸 것입니다.",
    "",
    "이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다.",
    "특정 기관의 검사나 프로그램과는 관련이 없습니다.",
    "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.",
};

TEST(Catalogue, EveryKeyGivesItsText) {
    const LanguageManager language;
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(language.get_text(c.key), c.text);
    }
    // The loop above finds missing or changed texts; the equal count finds a catalogue key that no
    // row covers.
    EXPECT_EQ(TRANSLATIONS.size(), std::size(KEY_CASES));
}

TEST(Catalogue, MissingKeyComesBackUnchanged) {
    const LanguageManager language;
    // Near misses of real keys: other case, a trailing space, a bare prefix, a text in place of
    // its key, a space for the underscore. Lookup has to be exact, and the empty key gives an
    // empty text.
    for (const char* key : {"hint", "", "Correct", "correct ", "study", "단계", "paper basis"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(language.get_text(key), key);
    }
}

TEST(Catalogue, TitleSubtitleAndPaperBasis) {
    const LanguageManager language;
    EXPECT_EQ(language.get_title(), "휘로담");
    EXPECT_EQ(GAME_TITLE, "휘로담");
    EXPECT_EQ(language.get_subtitle(), "한 가지를 외워 두고 사이사이 다시 떠올려 보세요.");
    EXPECT_EQ(language.get_text("controls"), language.get_subtitle());
    EXPECT_EQ(language.get_text("paper_basis"), PAPER_BASIS);
    EXPECT_NE(language.get_text("paper_basis"), "paper_basis");
    EXPECT_EQ(PAPER_BASIS, "간격을 둔 반복 회상 훈련 · 관련 연구를 참고했습니다");
}

TEST(Catalogue, LanguageIsAlwaysKorean) {
    LanguageManager language;
    EXPECT_EQ(language.current_language, "ko");
    for (int call = 0; call < 3; ++call) EXPECT_EQ(language.get_current_language(), "ko");
    // The results are dropped on purpose: the calls only show that lookups leave the language as
    // it was.
    language.get_text("level");
    language.get_license_text();
    EXPECT_EQ(language.get_current_language(), "ko");
}

TEST(GuideText, NineteenLinesWithTheirTexts) {
    const LanguageManager language;
    const std::string& text = language.get_license_text();
    // Compares addresses, not contents: the default manager hands out LICENSE_TEXT itself, so
    // returning a copy would fail here.
    EXPECT_EQ(&text, &LICENSE_TEXT);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // A second final line feed would give split_lines a twentieth, empty line.
    EXPECT_NE(text.substr(text.size() - 2), "\n\n");

    const std::vector<std::string> lines = split_lines(text);
    // Fatal on purpose: the loops below index LICENSE_LINES and fixed line numbers, which is in
    // range only with 19 lines.
    ASSERT_EQ(lines.size(), 19u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        SCOPED_TRACE("line " + std::to_string(number));
        EXPECT_EQ(lines[i], LICENSE_LINES[i]);
        const bool empty = number == 2 || number == 8 || number == 14 || number == 16;
        EXPECT_EQ(lines[i].empty(), empty);
        if (number == 5) {
            EXPECT_EQ(lines[i].substr(0, 2), "  ");
            EXPECT_NE(lines[i][2], ' ');
        } else if (!empty) {
            EXPECT_NE(lines[i].front(), ' ');
        }
        // split_lines cuts only at '\n', so a CR LF ending would leave its '\r' on the line.
        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
    }
    // The two lists: items 4, 6, 7 and 10 to 13 start with a hyphen and one space.
    for (int number : {4, 6, 7, 10, 11, 12, 13}) {
        SCOPED_TRACE("item line " + std::to_string(number));
        const std::string& line = lines[static_cast<std::size_t>(number - 1)];
        EXPECT_EQ(line.substr(0, 2), "- ");
        EXPECT_NE(line[2], ' ');
    }
}

TEST(Encoding, LiteralsUseOnlyHangulSyllablesAsciiAndTheMiddleDot) {
    std::vector<std::string> texts{GAME_TITLE, GAME_SUBTITLE, PAPER_BASIS, LICENSE_TEXT};
    // Only the texts are checked, not the keys.
    for (const auto& [key, text] : TRANSLATIONS) texts.push_back(text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::vector<char32_t> points = decode_utf8(text);
        // An empty result means an empty text or one decode_utf8 could not read; either ends the
        // test.
        ASSERT_FALSE(points.empty());
        for (char32_t p : points) {
            // Precomposed syllables only: decomposed jamo, full-width punctuation or a
            // no-break space would render differently and are typos here.
            const bool allowed = p < 0x80 || (p >= 0xAC00 && p <= 0xD7A3) || p == 0x00B7;
            EXPECT_TRUE(allowed) << "code point U+" << std::hex << static_cast<unsigned>(p);
            // Tab and carriage return are below 0x80 and pass the range check, so they are refused
            // separately. Line feed stays allowed because the guide needs it.
            EXPECT_TRUE(p != '\t' && p != '\r');
        }
    }
}

TEST(Encoding, TitleAndMiddleDotCodePoints) {
    EXPECT_EQ(decode_utf8(GAME_TITLE), (std::vector<char32_t>{0xD718, 0xB85C, 0xB2F4}));
    // Three syllables of three bytes each.
    EXPECT_EQ(GAME_TITLE.size(), 9u);

    const std::vector<char32_t> basis = decode_utf8(PAPER_BASIS);
    int dots = 0;
    for (std::size_t i = 0; i < basis.size(); ++i) {
        if (basis[i] != 0x00B7) continue;
        ++dots;
        // The dot must be neither first nor last, or the neighbours read below would not exist.
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, basis.size());
        EXPECT_EQ(basis[i - 1], U' ');
        EXPECT_EQ(basis[i + 1], U' ');
        EXPECT_NE(basis[i - 2], U' ');
        EXPECT_NE(basis[i + 2], U' ');
    }
    EXPECT_EQ(dots, 1);
    // Looking at the last byte is enough: no byte of a multi-byte UTF-8 character equals an ASCII
    // full stop.
    EXPECT_NE(PAPER_BASIS.back(), '.');
}

TEST(Catalogue, SuppliedTablesReplaceTheBuiltInOnes) {
    // The supplied table is not merged with the built-in one: "score" is absent from it and falls
    // back to its key. Title and language do not depend on the tables.
    const LanguageManager language({{"level", "Level"}}, "guide\n");
    EXPECT_EQ(language.get_text("level"), "Level");
    EXPECT_EQ(language.get_text("score"), "score");
    EXPECT_EQ(language.get_license_text(), "guide\n");
    EXPECT_EQ(language.get_title(), GAME_TITLE);
    EXPECT_EQ(language.get_current_language(), "ko");
}

}  // namespace
}  // namespace hwirodam
