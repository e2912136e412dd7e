// The level generator on tables it is given: a family's own facts (one,
// three, eight) with the built-in or a short filler table, drawn with a
// seeded generator, keep the gap pattern, the study screen and the
// caregiver's wrong answers.
#include "levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

// The questions must stay different from one another, because fact_in looks a fact up by its
// question and the draws below are counted per question. An answer must not stand among its own
// wrong answers, or option_set would hold three texts instead of four.
const std::vector<FactEntry> FAMILY = {
    {"약은 아침 아홉 시에 드세요.",
     "약은 몇 시에 드시기로 했나요?",
     "아침 아홉 시",
     {"점심 열두 시", "저녁 일곱 시", "밤 열 시"}},
    {"병원은 금요일에 갑니다.",
     "병원은 무슨 요일에 가나요?",
     "금요일",
     {"월요일", "수요일", "일요일"}},
    {"큰손녀 이름은 하윤이입니다.", "큰손녀 이름은 무엇인가요?", "하윤", {"수아", "지유", "서연"}},
    {"안경은 침대 옆 탁자에 둡니다.",
     "안경은 어디에 두나요?",
     "침대 옆 탁자",
     {"거실 텔레비전 위", "부엌 냉장고 위", "화장실 선반"}},
    {"딸은 일요일 저녁에 옵니다.",
     "딸은 언제 오나요?",
     "일요일 저녁",
     {"토요일 아침", "수요일 저녁", "월요일 점심"}},
    {"집 전화번호 끝자리는 이삼사오입니다.",
     "집 전화번호 끝자리는 무엇인가요?",
     "이삼사오",
     {"일이삼사", "오륙칠팔", "구팔칠육"}},
    {"열쇠는 현관 서랍에 있습니다.",
     "열쇠는 어디에 있나요?",
     "현관 서랍",
     {"안방 화장대", "거실 탁자", "신발장 위"}},
    {"혈압약은 저녁 식사 뒤에 드세요.",
     "혈압약은 언제 드시나요?",
     "저녁 식사 뒤",
     {"아침 식사 전", "점심 식사 뒤", "자기 전"}},
};

// Takes the first count entries. count may be at most FAMILY.size(), which is 8; beyond that the
// end iterator would lie outside the table.
std::vector<FactEntry> family_of(std::size_t count) {
    return {FAMILY.begin(), FAMILY.begin() + static_cast<long>(count)};
}

// One letter per trial, so the run of F before a T is that asking's gap: TFTFFT has the gaps 0, 1
// and 2.
std::string pattern_of(const std::vector<Trial>& trials) {
    std::string pattern;
    for (const Trial& trial : trials) pattern += trial.is_target ? 'T' : 'F';
    return pattern;
}

// A set drops the shuffled order, so a trial's options can be compared by content alone. A text
// standing twice among the options would leave their set one short and fail the comparison.
std::set<std::string> option_set(const std::string& answer, const std::vector<std::string>& wrong) {
    std::set<std::string> all(wrong.begin(), wrong.end());
    all.insert(answer);
    return all;
}

// The pointer leads into the table passed in, so that table must outlive it. Null means that no
// fact has this question.
const FactEntry* fact_in(const std::vector<FactEntry>& table, const std::string& question) {
    for (const FactEntry& fact : table) {
        if (fact.question == question) return &fact;
    }
    return nullptr;
}

const FillerEntry* filler_in(const std::vector<FillerEntry>& table, const std::string& question) {
    for (const FillerEntry& filler : table) {
        if (filler.question == question) return &filler;
    }
    return nullptr;
}

// The sequences of every band, whatever table the facts come from.
const std::map<int, std::string> PATTERNS = {
    {0, "TFTFFT"},
    {4, "TFTFFT"},
    {5, "TFTFFTFFFT"},
    {9, "TFTFFTFFFT"},
    {10, "TFFTFFFTFFFFT"},
    {14, "TFFTFFFTFFFFT"},
    {15, "TFFTFFFTFFFFTFFFFFT"},
    {19, "TFFTFFFTFFFFTFFFFFT"},
};

TEST(LevelsFromTables, FamilyFactsKeepTheSequencesStudyScreenAndOptions) {
    for (std::size_t count : {1u, 3u, 8u}) {
        const std::vector<FactEntry> facts = family_of(count);
        std::mt19937_64 engine(count);
        LevelManager manager(facts, FILLERS, engine);
        // One manager goes through the bands ten times, so trials or study screens left over from
        // the level before would break the pattern or the count of one screen.
        for (int round = 0; round < 10; ++round) {
            for (const auto& [level, pattern] : PATTERNS) {
                SCOPED_TRACE(std::to_string(count) + " facts, level index " +
                             std::to_string(level));
                manager.start_level(level);
                ASSERT_TRUE(manager.fact.has_value());
                const FactEntry* fact = fact_in(facts, manager.fact->question);
                ASSERT_NE(fact, nullptr);
                EXPECT_EQ(manager.fact->fact, fact->fact);
                EXPECT_EQ(pattern_of(manager.trials), pattern);

                ASSERT_EQ(manager.study_screens.size(), 1u);
                const StudyScreen& screen = manager.study_screens.front();
                EXPECT_EQ(screen.title, "이것을 외워 두세요");
                const std::vector<std::string> lines{fact->fact, "",
                                                     "잠시 뒤에 다시 여쭤 보겠습니다."};
                EXPECT_EQ(screen.lines, lines);

                std::set<std::string> fillers_asked;
                for (const Trial& trial : manager.trials) {
                    SCOPED_TRACE(trial.prompt);
                    ASSERT_EQ(trial.options.size(), 4u);
                    ASSERT_GE(trial.correct_index, 0);
                    EXPECT_EQ(trial.options[static_cast<std::size_t>(trial.correct_index)],
                              trial.answer);
                    const std::set<std::string> options(trial.options.begin(), trial.options.end());
                    if (trial.is_target) {
                        EXPECT_EQ(trial.prompt, fact->question);
                        EXPECT_EQ(trial.answer, fact->answer);
                        EXPECT_EQ(options, option_set(fact->answer, fact->wrong));
                    } else {
                        const FillerEntry* filler = filler_in(FILLERS, trial.prompt);
                        ASSERT_NE(filler, nullptr);
                        EXPECT_EQ(options, option_set(filler->answer, filler->wrong));
                        // insert reports false for a prompt already in the set, so a filler asked
                        // twice within one level fails. The set is made anew for each level, so a
                        // repeat in a later level is allowed.
                        EXPECT_TRUE(fillers_asked.insert(trial.prompt).second);
                    }
                }
            }
        }
    }
}

TEST(LevelsFromTables, EachLevelDrawsItsFactFromTheGivenTableAnew) {
    for (std::size_t count : {1u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(count) + " facts");
        const std::vector<FactEntry> facts = family_of(count);
        std::mt19937_64 engine(7 + count);
        LevelManager manager(facts, FILLERS, engine);
        std::map<std::string, int> seen;
        for (int round = 0; round < 400; ++round) {
            manager.start_level(round % TOTAL_LEVELS);
            ++seen[manager.fact->question];
        }
        // Every one of the family's facts turns up, and nothing else does.
        EXPECT_EQ(seen.size(), count);
        for (const auto& [question, times] : seen) {
            EXPECT_NE(fact_in(facts, question), nullptr) << question;
            // The floor is a third of an even share, in whole numbers: above 133 of 400 draws for
            // one fact, above 44 for three (about 133 expected) and above 16 for eight (50
            // expected).
            EXPECT_GT(times, 400 / static_cast<int>(count) / 3) << question;
        }
    }
}

// The same seed gives the same levels: the manager draws from the generator
// it was given and from no other.
TEST(LevelsFromTables, TheGivenGeneratorDecidesEveryDraw) {
    // Engine and manager are made inside the call, so two calls with one seed begin from the same
    // state. Prompts and options go into the list in order, which brings the fact, the fillers and
    // the shuffles into the comparison.
    auto levels_with_seed = [](unsigned seed) {
        std::mt19937_64 engine(seed);
        LevelManager manager(family_of(8), FILLERS, engine);
        std::vector<std::string> drawn;
        for (int level = 0; level < TOTAL_LEVELS; ++level) {
            manager.start_level(level);
            for (const Trial& trial : manager.trials) {
                drawn.push_back(trial.prompt);
                for (const std::string& option : trial.options) drawn.push_back(option);
            }
        }
        return drawn;
    };
    EXPECT_EQ(levels_with_seed(11), levels_with_seed(11));
    // The line above would also hold for a manager that ignored its generator and drew the same
    // levels each time; this one would not.
    EXPECT_NE(levels_with_seed(11), levels_with_seed(12));
}

TEST(LevelsFromTables, AShortFillerTableLeavesTheFactsAskingsInPlace) {
    const std::vector<FillerEntry> fillers = {
        {"하늘은 무슨 색인가요?", "파란색", {"빨간색", "검은색", "노란색"}},
        {"일 더하기 일은 얼마인가요?", "둘", {"셋", "넷", "다섯"}},
    };
    struct Case {
        int level_index;
        // Level index 5 has the gaps 0, 1, 2 and 3: the gap of one uses a filler, the gap of two
        // gets the one that is left, and the last asking follows directly, giving TFTFTT.
        const char* pattern;
    };
    // Fillers run out after two; every asking of the fact still follows.
    const Case cases[] = {{0, "TFTFT"}, {5, "TFTFTT"}, {10, "TFFTTT"}, {15, "TFFTTTT"}};
    // One manager serves all four cases, so both fillers must be available again at each start;
    // used up for good, they would be missing from the second case on.
    std::mt19937_64 engine(3);
    LevelManager manager(family_of(3), fillers, engine);
    for (const Case& c : cases) {
        SCOPED_TRACE("level index " + std::to_string(c.level_index));
        manager.start_level(c.level_index);
        EXPECT_EQ(pattern_of(manager.trials), c.pattern);
        for (const Trial& trial : manager.trials) {
            if (!trial.is_target) {
                EXPECT_NE(filler_in(fillers, trial.prompt), nullptr);
            }
        }
    }
}

TEST(LevelsFromTables, NoFactsIsRefused) {
    std::mt19937_64 engine(1);
    // The constructor itself throws, before any level is started.
    EXPECT_THROW(LevelManager({}, FILLERS, engine), std::invalid_argument);
}

TEST(LevelsFromTables, OptionsWithTheGivenGeneratorAreShuffledAndComplete) {
    const std::vector<std::string> wrong{"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    std::mt19937_64 engine(5);
    std::set<std::vector<std::string>> orders;
    // The engine runs on from round to round, so each shuffle starts where the last one stopped.
    // With fair shuffles, some order would be missing in about one of a million such runs.
    for (int round = 0; round < 400; ++round) {
        const std::vector<std::string> options = _build_options("아침 아홉 시", wrong, engine);
        EXPECT_EQ(std::set<std::string>(options.begin(), options.end()),
                  option_set("아침 아홉 시", wrong));
        orders.insert(options);
    }
    // 400 shuffles of four options show all 24 orders.
    EXPECT_EQ(orders.size(), 24u);
}

}  // namespace
}  // namespace hwirodam
