// The family game in the real engine: a fact entered from the template is on
// the study screen and is asked with the caregiver's options, between the
// built-in fillers and in the same gaps; the session row is the game's own
// and holds nothing of the fact; the menu's own new game is the built-in one.
#include "engine_harness.h"
#include "family/family_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using test::EngineHarness;

FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

std::string pattern_of(const std::vector<Trial>& trials) {
    std::string pattern;
    for (const Trial& trial : trials) pattern += trial.is_target ? 'T' : 'F';
    return pattern;
}

bool is_filler(const std::string& question) {
    return std::any_of(FILLERS.begin(), FILLERS.end(),
                       [&](const FillerEntry& f) { return f.question == question; });
}

TEST(FamilyGame, TheTemplatesFactIsStudiedAndAskedWithTheCaregiversOptions) {
    EngineHarness h(1440, 900, true);
    h.frame();
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    ASSERT_TRUE(h.game->level_study_active());
    const auto blocks = h.game->_build_web_content_blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].text, "이것을 외워 두세요");
    EXPECT_EQ(blocks[1].text, "약은 아침 아홉 시에 드세요.");
    EXPECT_EQ(blocks[2].text, "잠시 뒤에 다시 여쭤 보겠습니다.");

    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    const std::optional<Trial> first = h.game->levels()->get_current_trial();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->prompt, "약은 몇 시에 드시기로 했나요?");
    EXPECT_EQ(std::set<std::string>(first->options.begin(), first->options.end()),
              (std::set<std::string>{"아침 아홉 시", "점심 열두 시", "저녁 일곱 시", "밤 열 시"}));
    // The page would draw the question and the caregiver's options as they are.
    std::vector<std::string> shown;
    for (const WebContentBlock& b : h.game->_build_web_content_blocks()) shown.push_back(b.text);
    EXPECT_EQ(shown.front(), "약은 몇 시에 드시기로 했나요?");
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), first->options);

    EXPECT_EQ(pattern_of(h.game->levels()->trials), "TFTFFT");
    for (const Trial& trial : h.game->levels()->trials) {
        EXPECT_TRUE(trial.is_target ? trial.prompt == first->prompt : is_filler(trial.prompt))
            << trial.prompt;
    }
    h.settle();
    h.play_level(true);
    EXPECT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(h.game->run_state().summary_lines, std::vector<std::string>{"이번 단계 점수 6 / 6"});

    // The next level draws from the family's facts again, with longer gaps later.
    h.next_level();
    EXPECT_EQ(h.game->levels()->fact->fact, "약은 아침 아홉 시에 드세요.");
    EXPECT_EQ(h.game->levels()->current_level, 1);
}

TEST(FamilyGame, TheSessionRowIsTheGamesOwnAndHoldsNothingOfTheFacts) {
    EngineHarness h;
    h.frame();
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
    h.frame();
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    h.answer(true);
    h.answer(false);
    h.key(SDLK_ESCAPE);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::MENU);
    const auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 12u);
    EXPECT_EQ(rows[0][0], "velnor_33_spaced_retrieval");
    EXPECT_EQ(rows[0][1], "stopped");
    EXPECT_EQ(rows[0][7], "1");
    EXPECT_EQ(rows[0][8], "1");
    const std::string log = test::read_file(h.log_file());
    for (const std::string& text :
         {std::string("약은"), std::string("아침"), std::string("점심")}) {
        EXPECT_EQ(log.find(text), std::string::npos) << text;
    }
}

TEST(FamilyGame, TheMenusOwnNewGameIsTheBuiltInOne) {
    EngineHarness h;
    h.frame();
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    for (int round = 0; round < 20; ++round) {
        h.key(SDLK_RETURN);
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
        const FactEntry& fact = *h.game->levels()->fact;
        EXPECT_TRUE(std::any_of(FACTS.begin(), FACTS.end(), [&](const FactEntry& f) {
            return f.fact == fact.fact;
        })) << fact.fact;
        h.key(SDLK_ESCAPE);
        h.frame();
        h.settle();
    }
    // The page's own start is the built-in game too.
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
    h.frame();
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    ASSERT_TRUE(h.game->page_action("start"));
    EXPECT_NE(h.game->levels()->fact->fact, "약은 아침 아홉 시에 드세요.");
}

TEST(FamilyGame, StartsOnlyFromTheMenuAndWithAFact) {
    EngineHarness h;
    h.frame();
    EXPECT_FALSE(h.game->start_family_game({}));
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
    h.key(SDLK_RETURN);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    const std::string before = h.game->levels()->fact->fact;
    EXPECT_FALSE(h.game->start_family_game(to_fact_table({medicine()})));
    EXPECT_EQ(h.game->levels()->fact->fact, before);
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
}

}  // namespace
}  // namespace hwirodam
