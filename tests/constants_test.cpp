// Display values derived from the screen size, state names, and the content
// tables' invariants.
#include "constants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

// Restores the process-wide display values that a test changes.
class DisplayConstants : public ::testing::Test {
  protected:
    // GoogleTest runs this after each TEST_F body, even one cut short by a failed ASSERT, so a
    // size set in one test does not reach the next.
    void TearDown() override { detail::display_values = saved_; }

  private:
    // Copied while the fixture object is built, which is before the test body runs; a fresh
    // fixture per test means a fresh copy.
    detail::DisplayValues saved_ = detail::display_values;
};

// One screen height and the three font sizes expected from it. At 900 the large size is 900 *
// 0.075 = 67.5, cut to 67; at 600 it would be 45, so the floor of 52 takes over.
struct FontCase {
    int height;
    int large;
    int medium;
    int small;
};

TEST_F(DisplayConstants, FontSizesFollowTheHeight) {
    const FontCase cases[] = {
        {900, 67, 49, 34},
        {810, 60, 44, 30},
        {740, 55, 40, 28},
        // Heights the desktop measurement never gives still keep the floors.
        {600, 52, 38, 28},
        {0, 52, 38, 28},
        {2000, 150, 110, 76},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        // The width stays fixed here because only the height is under test. The next test uses
        // 1440 and expects the same 67, 49 and 34 at height 900.
        init_display_constants(1200, c.height);
        EXPECT_EQ(FONT_SIZE_LARGE, c.large);
        EXPECT_EQ(FONT_SIZE_MEDIUM, c.medium);
        EXPECT_EQ(FONT_SIZE_SMALL, c.small);
    }
}

TEST_F(DisplayConstants, EveryReachableHeightMatchesTheIntegerRule) {
    // Within 740..900 the truncated products equal these exact integer quotients.
    for (int height = 740; height <= 900; ++height) {
        SCOPED_TRACE("height " + std::to_string(height));
        init_display_constants(1440, height);
        // Heights where the quotient is a whole number matter most: 800 * 75 / 1000 is exactly 60,
        // and a floating-point product a hair below that would be cut to 59. The floors play no
        // part in this range, since even 740 gives 55, 40 and 28.
        EXPECT_EQ(FONT_SIZE_LARGE, height * 75 / 1000);
        EXPECT_EQ(FONT_SIZE_MEDIUM, height * 55 / 1000);
        EXPECT_EQ(FONT_SIZE_SMALL, height * 38 / 1000);
    }
}

TEST_F(DisplayConstants, ScreenSizeViewsShowTheFixedValues) {
    struct Case {
        int width;
        int height;
    };
    // Each size differs from the one before it in both width and height, so a value left over from
    // the previous round would fail. The public names and the stored values are both read, to show
    // that they agree.
    for (const Case& c : {Case{1440, 900}, Case{1100, 740}, Case{1380, 810}}) {
        init_display_constants(c.width, c.height);
        EXPECT_EQ(SCREEN_WIDTH, c.width);
        EXPECT_EQ(SCREEN_HEIGHT, c.height);
        EXPECT_EQ(detail::display_values.screen_width, c.width);
        EXPECT_EQ(detail::display_values.screen_height, c.height);
    }
}

TEST(GameStates, EachStateHasItsName) {
    struct Case {
        GameState state;
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {GameState::MENU, "MENU", "menu"},
        {GameState::PLAYING, "PLAYING", "playing"},
        {GameState::FEEDBACK, "FEEDBACK", "feedback"},
        {GameState::LEVEL_COMPLETE, "LEVEL_COMPLETE", "level_complete"},
        {GameState::GAME_COMPLETE, "GAME_COMPLETE", "game_complete"},
        {GameState::LICENSE, "LICENSE", "license"},
    };
    // The set holds views and not copies, so it relies on the text behind state_name staying alive
    // after the call.
    std::set<std::string_view> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(state_name(c.state), c.name);
        names.insert(state_name(c.state));
        // The table is searched instead of indexed, so its order is free. There is no early exit,
        // so a second entry for the same state would have its key checked too.
        bool listed = false;
        for (const GameStateEntry& entry : GAME_STATES) {
            if (entry.state == c.state) {
                listed = true;
                EXPECT_EQ(entry.key, c.key);
            }
        }
        EXPECT_TRUE(listed);
    }
    // Two states sharing a name would leave 5 here. A new state needs its own row above and a
    // higher count.
    EXPECT_EQ(names.size(), 6u);
}

// Three wrong answers per entry, none repeated and none equal to the answer.
void expect_sound_options(const std::string& answer, const std::vector<std::string>& wrong) {
    EXPECT_EQ(wrong.size(), 3u);
    std::set<std::string> all(wrong.begin(), wrong.end());
    all.insert(answer);
    // The set drops duplicates, so three wrong answers and the answer must leave 4 texts. A
    // repeated wrong answer, or one equal to the answer, leaves 3.
    EXPECT_EQ(all.size(), wrong.size() + 1);
    for (const std::string& text : all) EXPECT_FALSE(text.empty());
}

TEST(ContentTables, FactsAreSound) {
    ASSERT_EQ(FACTS.size(), 8u);
    std::set<std::string> questions;
    for (const FactEntry& fact : FACTS) {
        SCOPED_TRACE(fact.question);
        expect_sound_options(fact.answer, fact.wrong);
        EXPECT_FALSE(fact.fact.empty());
        questions.insert(fact.question);
    }
    EXPECT_EQ(questions.size(), FACTS.size());
}

TEST(ContentTables, FillersAreSound) {
    ASSERT_EQ(FILLERS.size(), 20u);
    std::set<std::string> questions;
    for (const FillerEntry& filler : FILLERS) {
        SCOPED_TRACE(filler.question);
        expect_sound_options(filler.answer, filler.wrong);
        questions.insert(filler.question);
    }
    // Distinct questions are what keeps a level's fillers from repeating.
    EXPECT_EQ(questions.size(), FILLERS.size());
}

// Pins the first and last entry of each table and some between, so inserting, dropping or moving
// an entry shows up as a shifted text. Indexes count from 0 while the trace counts from 1: index 6
// is reported as "fact 7".
TEST(ContentTables, EntriesInTableOrder) {
    struct FactCase {
        std::size_t index;
        FactEntry expected;
    };
    const FactCase facts[] = {
        {0,
         {"약은 저녁 여덟 시에 드세요.",
          "약은 몇 시에 드시기로 했나요?",
          "저녁 여덟 시",
          {"아침 일곱 시", "낮 열두 시", "저녁 여섯 시"}}},
        {6,
         {"경로당 모임은 화요일 오후 두 시입니다.",
          "경로당 모임은 언제인가요?",
          "화요일 오후 두 시",
          {"화요일 오전 열 시", "금요일 오후 두 시", "일요일 오후 네 시"}}},
        {7,
         {"옆집 아주머니 성함은 박영자입니다.",
          "옆집 아주머니 성함은 무엇인가요?",
          "박영자",
          {"김영순", "이정자", "최말순"}}},
    };
    for (const FactCase& c : facts) {
        SCOPED_TRACE("fact " + std::to_string(c.index + 1));
        // On a table that is too short, at() throws and the test fails, where plain indexing would
        // read past the end.
        const FactEntry& fact = FACTS.at(c.index);
        EXPECT_EQ(fact.fact, c.expected.fact);
        EXPECT_EQ(fact.question, c.expected.question);
        EXPECT_EQ(fact.answer, c.expected.answer);
        EXPECT_EQ(fact.wrong, c.expected.wrong);
    }

    struct FillerCase {
        std::size_t index;
        FillerEntry expected;
    };
    const FillerCase fillers[] = {
        {0, {"사과는 무슨 색인가요?", "빨간색", {"파란색", "보라색", "검은색"}}},
        {1, {"삼 더하기 넷은 얼마인가요?", "일곱", {"여섯", "여덟", "아홉"}}},
        {6, {"열에서 셋을 빼면 얼마인가요?", "일곱", {"여섯", "여덟", "다섯"}}},
        {15, {"국을 뜰 때 쓰는 것은 무엇인가요?", "국자", {"가위", "빗", "자"}}},
        {19, {"여름에 더울 때 쓰는 것은 무엇인가요?", "부채", {"장갑", "외투", "목도리"}}},
    };
    for (const FillerCase& c : fillers) {
        SCOPED_TRACE("filler " + std::to_string(c.index + 1));
        const FillerEntry& filler = FILLERS.at(c.index);
        EXPECT_EQ(filler.question, c.expected.question);
        EXPECT_EQ(filler.answer, c.expected.answer);
        EXPECT_EQ(filler.wrong, c.expected.wrong);
    }
}

TEST(ContentTables, TextsAreWellFormedUtf8Hangul) {
    std::vector<std::string> texts;
    for (const FactEntry& fact : FACTS) {
        texts.insert(texts.end(), {fact.fact, fact.question, fact.answer});
        texts.insert(texts.end(), fact.wrong.begin(), fact.wrong.end());
    }
    for (const FillerEntry& filler : FILLERS) {
        texts.insert(texts.end(), {filler.question, filler.answer});
        texts.insert(texts.end(), filler.wrong.begin(), filler.wrong.end());
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Every byte sequence is ASCII or a three-byte precomposed syllable (U+AC00..U+D7A3).
        for (std::size_t i = 0; i < text.size();) {
            // Where char is signed, a lead byte such as 0xEC is negative and would pass the ASCII
            // test below without this cast.
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                EXPECT_TRUE(lead == ' ' || lead == '.' || lead == '?') << "byte " << int(lead);
                ++i;
                continue;
            }
            // Must come before the two reads that follow, so that a syllable cut off at the end of
            // the text is not read past its end.
            ASSERT_LE(i + 3, text.size());
            // A lead byte of the form 1110xxxx announces three bytes. The step of 3 at the end of
            // the loop depends on it, hence ASSERT and not EXPECT.
            ASSERT_EQ(lead >> 4, 0xE);
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            ASSERT_EQ(b1 >> 6, 0x2);
            ASSERT_EQ(b2 >> 6, 0x2);
            // Joins 4 + 6 + 6 payload bits. For "약", the bytes EC 95 BD give 0xC000 + 0x540 + 0x3D
            // = U+C57D, inside the range. A lone consonant such as U+3131 also takes three bytes
            // but falls below it.
            const unsigned point = ((lead & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            EXPECT_GE(point, 0xAC00u);
            EXPECT_LE(point, 0xD7A3u);
            i += 3;
        }
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
        EXPECT_EQ(text.find("  "), std::string::npos);
    }
}

}  // namespace
}  // namespace hwirodam
