// The spaced-retrieval level generator: gap bands, option lists, the level's
// lifecycle, and loose checks that its random choices are uniform.
#include "levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

std::string pattern_of(const std::vector<Trial>& trials) {
    std::string pattern;
    for (const Trial& trial : trials) pattern += trial.is_target ? 'T' : 'F';
    return pattern;
}

// The pointer leads into FILLERS itself, and the randomness test subtracts FILLERS.data() from it
// to get the filler's index; a pointer to a copy would not do. Null means the question is not a
// built-in one.
const FillerEntry* filler_by_question(const std::string& question) {
    for (const FillerEntry& filler : FILLERS) {
        if (filler.question == question) return &filler;
    }
    return nullptr;
}

std::set<std::string> option_set(const std::string& answer, const std::vector<std::string>& wrong) {
    std::set<std::string> all(wrong.begin(), wrong.end());
    all.insert(answer);
    return all;
}

bool same_trial(const Trial& a, const Trial& b) {
    return a.prompt == b.prompt && a.options == b.options && a.correct_index == b.correct_index &&
           a.is_target == b.is_target;
}

// Pearson's statistic against equal expected counts.
double chi_square(const std::vector<long>& counts) {
    long total = 0;
    for (long c : counts) total += c;
    // With the counts 10, 20 and 30 the expected count is 20 and the sum is (100 + 0 + 100) / 20 =
    // 10. A total of zero would divide zero by zero, and the resulting NaN fails EXPECT_LT.
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double sum = 0;
    for (long c : counts) {
        const double d = static_cast<double>(c) - expected;
        sum += d * d / expected;
    }
    return sum;
}

// --- Gap bands ---------------------------------------------------------------

struct BandCase {
    int level_index;
    std::vector<int> gaps;
    // One asking per gap plus the fillers between them: {0, 2, 3, 4} gives 4 + 9 = 13.
    int trial_count;
    const char* pattern;
};

// The rows stand on both edges of the bands 0 to 4, 5 to 9, 10 to 14 and 15 to 19. Indices below 0
// take the first band, and those from 20 upwards the last.
const BandCase BAND_CASES[] = {
    {-100, {0, 1, 2}, 6, "TFTFFT"},
    {-1, {0, 1, 2}, 6, "TFTFFT"},
    {0, {0, 1, 2}, 6, "TFTFFT"},
    {4, {0, 1, 2}, 6, "TFTFFT"},
    {5, {0, 1, 2, 3}, 10, "TFTFFTFFFT"},
    {9, {0, 1, 2, 3}, 10, "TFTFFTFFFT"},
    {10, {0, 2, 3, 4}, 13, "TFFTFFFTFFFFT"},
    {14, {0, 2, 3, 4}, 13, "TFFTFFFTFFFFT"},
    {15, {0, 2, 3, 4, 5}, 19, "TFFTFFFTFFFFTFFFFFT"},
    {19, {0, 2, 3, 4, 5}, 19, "TFFTFFFTFFFFTFFFFFT"},
    {20, {0, 2, 3, 4, 5}, 19, "TFFTFFFTFFFFTFFFFFT"},
    {1000, {0, 2, 3, 4, 5}, 19, "TFFTFFFTFFFFTFFFFFT"},
};

TEST(LevelBands, GapsTrialCountsAndPatterns) {
    for (const BandCase& c : BAND_CASES) {
        SCOPED_TRACE("level index " + std::to_string(c.level_index));
        EXPECT_EQ(get_level_config(c.level_index).gaps, c.gaps);
        LevelManager manager;
        manager.start_level(c.level_index);
        // The index is kept as given even where the band is clamped: after start_level(-100)
        // current_level is -100, though the trials are those of the first band.
        EXPECT_EQ(manager.current_level, c.level_index);
        EXPECT_EQ(static_cast<int>(manager.trials.size()), c.trial_count);
        EXPECT_EQ(pattern_of(manager.trials), c.pattern);
    }
}

// Five levels in each of four bands give 5 * (6 + 10 + 13 + 19) = 240 trials, and 5 * (3 + 4 + 4 +
// 5) = 80 of them ask the fact. One point per trial makes the full score 240 as well.
TEST(LevelBands, WholeRunAnsweredCorrectlyScores240) {
    LevelManager manager;
    manager.start_level(0);
    int levels = 0;
    int trials = 0;
    int targets = 0;
    int run_total = 0;
    while (true) {
        ++levels;
        do {
            const std::optional<Trial> trial = manager.get_current_trial();
            ASSERT_TRUE(trial.has_value());
            ++trials;
            if (trial->is_target) ++targets;
            ASSERT_TRUE(manager.check_answer(trial->correct_index));
        } while (manager.next_trial());
        const LevelInfo info = manager.get_level_info();
        EXPECT_EQ(info.score, info.total_questions);
        run_total += info.score;
        if (manager.is_last_level()) break;
        manager.next_level();
        // next_level moves only the index; without this start the loop would stay on the finished
        // level's last trial.
        manager.start_level(manager.current_level);
        ASSERT_LE(levels, TOTAL_LEVELS);
    }
    EXPECT_EQ(levels, 20);
    EXPECT_EQ(trials, 240);
    EXPECT_EQ(targets, 80);
    EXPECT_EQ(run_total, 240);
}

// --- Options and trials --------------------------------------------------------

struct TrialCase {
    std::vector<std::string> options;
    std::string answer;
    // A doubled option counts at its first place, so {x, a, a} with the answer a gives 1. An
    // answer that is not offered gives -1.
    int correct_index;
};

TEST(TrialRecord, CorrectIndexIsFirstOptionEqualToAnswer) {
    const TrialCase cases[] = {
        {{"a", "b", "c", "d"}, "c", 2}, {{"x", "a", "a"}, "a", 1}, {{"a", "b"}, "a", 0},
        {{"a", "b", "c", "d"}, "d", 3}, {{"a", "b"}, "z", -1},
    };
    for (const TrialCase& c : cases) {
        SCOPED_TRACE("answer " + c.answer);
        const Trial trial("question?", c.answer, c.options, true);
        EXPECT_EQ(trial.correct_index, c.correct_index);
        EXPECT_EQ(trial.prompt, "question?");
        EXPECT_EQ(trial.answer, c.answer);
        EXPECT_EQ(trial.options, c.options);
        EXPECT_TRUE(trial.is_target);
        EXPECT_TRUE(trial.image.empty());
        EXPECT_TRUE(trial.study_text.empty());
    }
}

// The size is the smaller of 3 and the number of wrong answers, plus 1: none gives 1, two give 3,
// six give 4. Short lists are not padded.
TEST(BuildOptions, TakesAtMostThreeWrongAnswersPlusTheAnswer) {
    struct Case {
        std::vector<std::string> wrong;
        std::size_t expected_size;
    };
    const Case cases[] = {
        {{}, 1},
        {{"w1"}, 2},
        {{"w1", "w2"}, 3},
        {{"w1", "w2", "w3"}, 4},
        {{"w1", "w2", "w3", "w4", "w5", "w6"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wrong answers " + std::to_string(c.wrong.size()));
        const std::set<std::string> allowed = option_set("ans", c.wrong);
        for (int round = 0; round < 50; ++round) {
            const std::vector<std::string> options = _build_options("ans", c.wrong);
            ASSERT_EQ(options.size(), c.expected_size);
            EXPECT_EQ(std::count(options.begin(), options.end(), "ans"), 1);
            EXPECT_EQ(std::set<std::string>(options.begin(), options.end()).size(), options.size());
            for (const std::string& option : options) EXPECT_TRUE(allowed.count(option));
        }
    }
}

// Checks every invariant a freshly started level must satisfy.
void expect_level_is_sound(const LevelManager& manager) {
    // A fatal assertion returns from this helper, not from the test that called it, so a caller
    // that goes on to more levels must ask HasFatalFailure. These assertions also require the
    // function to return void.
    ASSERT_TRUE(manager.fact.has_value());
    const FactEntry& fact = *manager.fact;
    // The gaps are looked up by current_level, so the helper must run before next_level moves the
    // index away from the level the trials were built for. It must also run before next_trial,
    // since the current trial is held against the first.
    const LevelConfig config = get_level_config(manager.current_level);

    ASSERT_FALSE(manager.trials.empty());
    EXPECT_TRUE(manager.trials.front().is_target);
    EXPECT_TRUE(manager.trials.back().is_target);
    EXPECT_EQ(std::count_if(manager.trials.begin(), manager.trials.end(),
                            [](const Trial& t) { return t.is_target; }),
              static_cast<long>(config.gaps.size()));
    ASSERT_TRUE(manager.current_trial.has_value());
    EXPECT_TRUE(same_trial(*manager.current_trial, manager.trials.front()));

    std::set<std::string> filler_questions;
    int filler_count = 0;
    for (const Trial& trial : manager.trials) {
        SCOPED_TRACE(trial.prompt);
        ASSERT_EQ(trial.options.size(), 4u);
        EXPECT_EQ(std::set<std::string>(trial.options.begin(), trial.options.end()).size(), 4u);
        EXPECT_EQ(std::count(trial.options.begin(), trial.options.end(), trial.answer), 1);
        ASSERT_GE(trial.correct_index, 0);
        ASSERT_LT(trial.correct_index, 4);
        EXPECT_EQ(trial.options[static_cast<std::size_t>(trial.correct_index)], trial.answer);
        EXPECT_TRUE(trial.image.empty());
        EXPECT_TRUE(trial.study_text.empty());
        EXPECT_TRUE(trial.option_images.empty());

        const std::set<std::string> options(trial.options.begin(), trial.options.end());
        if (trial.is_target) {
            EXPECT_EQ(trial.prompt, fact.question);
            EXPECT_EQ(trial.answer, fact.answer);
            EXPECT_EQ(options, option_set(fact.answer, fact.wrong));
        } else {
            ++filler_count;
            filler_questions.insert(trial.prompt);
            const FillerEntry* filler = filler_by_question(trial.prompt);
            ASSERT_NE(filler, nullptr);
            EXPECT_EQ(trial.answer, filler->answer);
            EXPECT_EQ(options, option_set(filler->answer, filler->wrong));
        }
    }
    // The set drops repeats, so equal sizes mean that no filler was asked twice in the level. In
    // the last band that takes 2 + 3 + 4 + 5 = 14 different fillers.
    EXPECT_EQ(static_cast<int>(filler_questions.size()), filler_count);
}

TEST(LevelContent, EveryTrialOfManyLevelsIsSound) {
    LevelManager manager;
    for (int round = 0; round < 30; ++round) {
        for (int level = 0; level < TOTAL_LEVELS; ++level) {
            SCOPED_TRACE("level index " + std::to_string(level));
            manager.start_level(level);
            expect_level_is_sound(manager);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(LevelContent, StudyScreenShowsTheChosenFact) {
    LevelManager manager;
    for (int round = 0; round < 40; ++round) {
        manager.start_level(round % TOTAL_LEVELS);
        ASSERT_TRUE(manager.fact.has_value());
        const auto in_table = std::find_if(FACTS.begin(), FACTS.end(), [&](const FactEntry& f) {
            return f.fact == manager.fact->fact && f.question == manager.fact->question &&
                   f.answer == manager.fact->answer && f.wrong == manager.fact->wrong;
        });
        EXPECT_NE(in_table, FACTS.end());
        ASSERT_EQ(manager.study_screens.size(), 1u);
        const StudyScreen& screen = manager.study_screens.front();
        EXPECT_EQ(screen.title, "이것을 외워 두세요");
        const std::vector<std::string> expected_lines{manager.fact->fact, "",
                                                      "잠시 뒤에 다시 여쭤 보겠습니다."};
        EXPECT_EQ(screen.lines, expected_lines);
        EXPECT_TRUE(screen.image.empty());
    }
}

// --- Lifecycle -------------------------------------------------------------------

TEST(LevelLifecycle, NoLevelBeforeTheFirstStart) {
    LevelManager manager;
    EXPECT_FALSE(manager.get_current_trial().has_value());
    EXPECT_FALSE(manager.fact.has_value());
    EXPECT_TRUE(manager.trials.empty());
    EXPECT_TRUE(manager.study_screens.empty());
    EXPECT_EQ(manager.current_level, 0);
    EXPECT_EQ(manager.score, 0);
    // With no level started there is no right answer. -1 is tried as well, since a trial whose
    // answer is not among its options carries that index; neither call may score.
    EXPECT_FALSE(manager.check_answer(0));
    EXPECT_FALSE(manager.check_answer(-1));
    EXPECT_EQ(manager.score, 0);
}

TEST(LevelLifecycle, LevelInfoRightAfterStart) {
    LevelManager manager;
    manager.start_level(3);
    const LevelInfo info = manager.get_level_info();
    // The level info counts from 1 while the manager counts from 0: index 3 is level 4, and the
    // first trial is question 1.
    EXPECT_EQ(info.level, 4);
    EXPECT_EQ(info.question, 1);
    EXPECT_EQ(info.total_questions, 6);
    EXPECT_EQ(info.score, 0);
}

TEST(LevelLifecycle, AdvancingPastTheLastTrialStaysOnIt) {
    for (int level : {0, 5, 10, 15}) {
        SCOPED_TRACE("level index " + std::to_string(level));
        LevelManager manager;
        manager.start_level(level);
        const std::vector<Trial> trials = manager.trials;
        const int total = static_cast<int>(trials.size());
        int expected_score = 0;
        for (int i = 0; i < total; ++i) {
            ASSERT_TRUE(manager.get_current_trial().has_value());
            EXPECT_TRUE(same_trial(*manager.get_current_trial(), trials[i]));
            EXPECT_EQ(manager.get_level_info().question, i + 1);
            // Answer every other trial correctly so the score is not just the count.
            if (i % 2 == 0) {
                EXPECT_TRUE(manager.check_answer(trials[i].correct_index));
                ++expected_score;
            }
            // The result tells whether a trial is left: with 6 trials next_trial returns true five
            // times, then false after the last one.
            EXPECT_EQ(manager.next_trial(), i + 1 < total);
        }
        EXPECT_FALSE(manager.next_trial());
        ASSERT_TRUE(manager.get_current_trial().has_value());
        EXPECT_TRUE(same_trial(*manager.get_current_trial(), trials.back()));
        const LevelInfo info = manager.get_level_info();
        // The index has stepped past the end, so a finished level of 6 trials reports question 7.
        // The extra next_trial call above does not raise it again, and the current trial remains
        // the last one.
        EXPECT_EQ(info.question, total + 1);
        EXPECT_EQ(info.total_questions, total);
        EXPECT_EQ(info.score, expected_score);
        EXPECT_EQ(manager.current_trial_index, total);
    }
}

TEST(LevelLifecycle, IsLastLevelOnlyFromIndex19) {
    LevelManager manager;
    manager.start_level(0);
    // No level is started inside the loop, so is_last_level has to go by the index alone. After
    // the loop the index is 20, and that still counts as last.
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        EXPECT_EQ(manager.current_level, level);
        EXPECT_EQ(manager.is_last_level(), level == 19);
        manager.next_level();
    }
    EXPECT_TRUE(manager.is_last_level());
    manager.start_level(-1);
    EXPECT_FALSE(manager.is_last_level());
}

TEST(LevelLifecycle, CheckAnswerCountsOnlyTheCorrectIndex) {
    LevelManager manager;
    for (int level : {0, 7, 12, 19}) {
        SCOPED_TRACE("level index " + std::to_string(level));
        manager.start_level(level);
        do {
            const int correct = manager.get_current_trial()->correct_index;
            const int before = manager.score;
            // The list holds the four real places and three outside them. check_answer does not
            // move on to the next trial, so wrong tries can come before the right one without
            // spoiling its point.
            for (int index : {-1, 0, 1, 2, 3, 4, 100}) {
                if (index == correct) continue;
                EXPECT_FALSE(manager.check_answer(index)) << "index " << index;
                EXPECT_EQ(manager.score, before);
            }
            EXPECT_TRUE(manager.check_answer(correct));
            EXPECT_EQ(manager.score, before + 1);
        } while (manager.next_trial());
        EXPECT_EQ(manager.get_level_info().score, manager.get_level_info().total_questions);
    }
}

TEST(LevelLifecycle, NextLevelChangesNothingUntilTheNextStart) {
    LevelManager manager;
    // Index 4 is the last of the first band, so the step to 5 changes the trial count from 6 to
    // 10, and a level rebuilt too early would be noticed.
    manager.start_level(4);
    ASSERT_TRUE(manager.check_answer(manager.get_current_trial()->correct_index));
    ASSERT_TRUE(manager.next_trial());
    const std::vector<Trial> before = manager.trials;

    manager.next_level();
    EXPECT_EQ(manager.current_level, 5);
    EXPECT_EQ(manager.score, 1);
    EXPECT_EQ(manager.current_trial_index, 1);
    ASSERT_EQ(manager.trials.size(), before.size());
    EXPECT_TRUE(same_trial(*manager.get_current_trial(), before[1]));

    manager.start_level(manager.current_level);
    const LevelInfo info = manager.get_level_info();
    EXPECT_EQ(info.level, 6);
    EXPECT_EQ(info.question, 1);
    EXPECT_EQ(info.total_questions, 10);
    EXPECT_EQ(info.score, 0);
    expect_level_is_sound(manager);
}

TEST(LevelLifecycle, EachStartChoosesTheFactAfresh) {
    // 400 starts: every fact turns up and some start repeats the previous one,
    // unless the generator is broken (chance of a false failure below 1e-20).
    LevelManager manager;
    std::set<std::string> seen;
    std::string previous;
    int repeats = 0;
    for (int round = 0; round < 400; ++round) {
        // The level stays the same, so a change of fact can come only from the draw. With eight
        // facts, about 50 of the 399 later starts repeat the one before.
        manager.start_level(2);
        const std::string question = manager.fact->question;
        seen.insert(question);
        if (question == previous) ++repeats;
        previous = question;
    }
    EXPECT_EQ(seen.size(), FACTS.size());
    EXPECT_GT(repeats, 0);
}

// --- Randomness ------------------------------------------------------------------

// Critical values chosen so a fair generator exceeds them with a chance below 1e-20
// (3, 7 and 19/23 degrees of freedom), while a missing or naive shuffle, a sample in
// table order or a fixed choice exceeds them by far.
constexpr double CHI_LIMIT_DF3 = 100.0;
// The degrees of freedom are the number of choices less one: 8 facts, 20 fillers, and the 4! = 24
// orders of the options. A table that changes its length needs a new limit.
constexpr double CHI_LIMIT_DF7 = 120.0;
constexpr double CHI_LIMIT_DF19 = 150.0;
constexpr double CHI_LIMIT_DF23 = 155.0;

TEST(LevelRandomness, ChoicesAreCloseToUniform) {
    std::vector<long> correct_position(4, 0);
    std::vector<long> option_order(24, 0);
    std::vector<long> fact_choice(FACTS.size(), 0);
    std::vector<long> filler_use(FILLERS.size(), 0);
    // Counts just the first filler of each level. A sample asked in table order could still use
    // the fillers evenly, yet it would open with the early rows far too often.
    std::vector<long> first_filler(FILLERS.size(), 0);

    auto filler_index = [](const std::string& question) {
        return static_cast<std::size_t>(filler_by_question(question) - FILLERS.data());
    };
    // Code for the permutation of [wrong..., answer] that the options show.
    auto order_code = [](const std::vector<std::string>& options, const std::string& answer,
                         const std::vector<std::string>& wrong) {
        // The wrong answers take the numbers 0 to 2 and the answer 3. Options shown as answer,
        // first, second and third wrong answer give 3 0 1 2, which has place 18 in lexicographic
        // order; the unshuffled list gives 0.
        std::vector<std::string> reference = wrong;
        reference.push_back(answer);
        std::array<int, 4> perm{};
        for (std::size_t i = 0; i < 4; ++i) {
            // A text that is not in the reference gets 4, which matches no permutation, so the
            // code comes out as -1 and the ASSERT_GE in the loop below fails.
            perm[i] = static_cast<int>(std::find(reference.begin(), reference.end(), options[i]) -
                                       reference.begin());
        }
        // Must start in ascending order: next_permutation returns false after the last order, so a
        // later start would leave out the ones before it.
        std::array<int, 4> sorted{0, 1, 2, 3};
        int code = 0;
        do {
            if (sorted == perm) return code;
            ++code;
        } while (std::next_permutation(sorted.begin(), sorted.end()));
        return -1;
    };

    LevelManager manager;
    for (int round = 0; round < 8000; ++round) {
        // Level index 15 is in the band with the most trials, 19. 8000 rounds give 152000 trials,
        // so about 38000 are expected per answer position, 1000 per fact and 400 per first filler.
        manager.start_level(15);
        const FactEntry& fact = *manager.fact;
        for (std::size_t i = 0; i < FACTS.size(); ++i) {
            if (FACTS[i].question == fact.question) ++fact_choice[i];
        }
        bool first = true;
        for (const Trial& trial : manager.trials) {
            ++correct_position[static_cast<std::size_t>(trial.correct_index)];
            int code = -1;
            if (trial.is_target) {
                code = order_code(trial.options, fact.answer, fact.wrong);
            } else {
                const std::size_t index = filler_index(trial.prompt);
                ++filler_use[index];
                if (first) ++first_filler[index];
                first = false;
                code = order_code(trial.options, FILLERS[index].answer, FILLERS[index].wrong);
            }
            ASSERT_GE(code, 0);
            ++option_order[static_cast<std::size_t>(code)];
        }
    }
    EXPECT_LT(chi_square(correct_position), CHI_LIMIT_DF3);
    EXPECT_LT(chi_square(fact_choice), CHI_LIMIT_DF7);
    // A level uses 14 different fillers, so these counts spread less than independent draws would,
    // and a fair generator stays even further below the limit.
    EXPECT_LT(chi_square(filler_use), CHI_LIMIT_DF19);
    EXPECT_LT(chi_square(first_filler), CHI_LIMIT_DF19);
    EXPECT_LT(chi_square(option_order), CHI_LIMIT_DF23);
}

// Run only as a child of RandomEngine.DiffersBetweenRuns.
TEST(RandomEngine, DISABLED_PrintFirstDraw) {
    // The parent process searches for this marker, so the text here and the one it looks for must
    // change together. The second pair of parentheses takes a number from the engine that the
    // first one returns.
    std::printf("first-draw=%llu\n", static_cast<unsigned long long>(random_engine()()));
}

std::string first_draw_of_child_process() {
    // The link is resolved here and not in the command, where /proc/self would mean another
    // process. The single quotes hold a path with spaces together.
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=RandomEngine.DISABLED_PrintFirstDraw 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    // gtest prints its own lines around the draw, so only the piece from the marker to the end of
    // its line is kept, such as first-draw=42.
    const auto at = output.find("first-draw=");
    if (at == std::string::npos) return {};
    return output.substr(at, output.find('\n', at) - at);
}

TEST(RandomEngine, DiffersBetweenRuns) {
    const std::string first = first_draw_of_child_process();
    const std::string second = first_draw_of_child_process();
    // A child that failed gives an empty text. One failure beside one good run would pass as a
    // difference, so both are checked first.
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace hwirodam
