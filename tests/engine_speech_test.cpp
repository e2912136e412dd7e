// Reading aloud in the real engine, with a voice that records what it is
// given: the study sentence, the question with its options by number and the
// feedback, each once, numbers said as people say them; off by default, and
// the setting says so when the system has no Korean voice.
#include "engine_harness.h"
#include "family/family_facts.h"
#include "screens/settings_screen.h"
#include "speech/korean_numbers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using test::EngineHarness;

// Every call in order: "say <words>" or "stop".
struct Heard {
    std::vector<std::string> calls;
    int asked = 0;
};

Voice recording_voice(const std::shared_ptr<Heard>& heard, bool korean) {
    return {[heard, korean] {
                ++heard->asked;
                return korean;
            },
            [heard](const std::string& words) { heard->calls.push_back("say " + words); },
            [heard] { heard->calls.push_back("stop"); }};
}

std::unique_ptr<EngineHarness> game_with(const std::shared_ptr<Heard>& heard, bool korean,
                                         bool read_aloud) {
    return std::make_unique<EngineHarness>([&](EngineOptions& o) {
        o.voice = recording_voice(heard, korean);
        PlayerSettings settings;
        settings.read_aloud = read_aloud;
        o.settings = settings;
    });
}

std::vector<std::string> said_since(const Heard& heard, size_t from) {
    return {heard.calls.begin() + static_cast<std::ptrdiff_t>(from), heard.calls.end()};
}

FamilyFact two_oclock() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "오후 2시");
    fact.wrong = {"오전 10시", "저녁 7시", "밤 9시 30분"};
    return fact;
}

TEST(EngineSpeech, StudyQuestionAndFeedbackAreReadEachOnceInOrder) {
    auto heard = std::make_shared<Heard>();
    auto h = game_with(heard, true, true);
    h->frame();
    ASSERT_TRUE(h->game->start_family_game(to_fact_table({two_oclock()})));
    h->frame();
    h->settle();
    ASSERT_TRUE(h->game->level_study_active());
    // The study screen: its title and lines, the time said as people say it.
    // Nothing was being said before it, so nothing is stopped.
    ASSERT_EQ(heard->calls.size(), 1u) << ::testing::PrintToString(heard->calls);
    EXPECT_EQ(heard->calls[0],
              "say 이것을 외워 두세요. 약은 오후 두 시에 드세요. 잠시 뒤에 다시 여쭤 보겠습니다.");

    h->key(SDLK_SPACE);
    h->frame();
    h->settle();
    const Trial trial = *h->game->levels()->get_current_trial();
    ASSERT_TRUE(trial.is_target);
    std::string question = "say " + trial.prompt;
    const char* names[] = {"일 번", "이 번", "삼 번", "사 번"};
    for (size_t i = 0; i < trial.options.size(); ++i) {
        question += std::string(" ") + names[i] + ", " + read_numbers_aloud(trial.options[i]) + ".";
    }
    EXPECT_EQ(said_since(*heard, 1), (std::vector<std::string>{"stop", question}));
    EXPECT_NE(question.find("오후 두 시."), std::string::npos) << question;
    EXPECT_NE(question.find("밤 아홉 시 삼십 분."), std::string::npos) << question;

    // An answer cuts the question short; the feedback's own end cuts
    // nothing, and the next question waits behind the feedback.
    const size_t before = heard->calls.size();
    h->answer(true);
    const Trial next = *h->game->levels()->get_current_trial();
    const std::vector<std::string> after = said_since(*heard, before);
    ASSERT_EQ(after.size(), 3u) << ::testing::PrintToString(after);
    EXPECT_EQ(after[0], "stop");
    EXPECT_EQ(after[1], "say 맞았습니다.");
    EXPECT_EQ(after[2].rfind("say " + next.prompt, 0), 0u) << after[2];

    // The level's end, in the game's own levels (the family's session has
    // none): its dialog with the score said in words.
    h->key(SDLK_ESCAPE);
    h->frame();
    h->settle();
    h->key(SDLK_RETURN);
    h->frame();
    h->settle();
    ASSERT_TRUE(h->game->level_study_active());
    h->key(SDLK_SPACE);
    h->frame();
    h->settle();
    for (int i = 0; i < 10 && h->game->run_state().state != GameState::LEVEL_COMPLETE; ++i) {
        h->answer(true);
    }
    ASSERT_EQ(h->game->run_state().state, GameState::LEVEL_COMPLETE);
    EXPECT_EQ(heard->calls.back(), "say 단계를 마쳤습니다. 이번 단계 점수 여섯 개 중 여섯 개.");

    // A still screen says nothing more; the next level's study screen cuts
    // the dialog short, and Escape stops the reading.
    const size_t still = heard->calls.size();
    h->quick_frames(30);
    EXPECT_EQ(heard->calls.size(), still);
    h->key(SDLK_RETURN);
    h->frame();
    h->settle();
    ASSERT_TRUE(h->game->level_study_active());
    const std::vector<std::string> next_study = said_since(*heard, still);
    ASSERT_EQ(next_study.size(), 2u) << ::testing::PrintToString(next_study);
    EXPECT_EQ(next_study[0], "stop");
    EXPECT_EQ(next_study[1].rfind("say 이것을 외워 두세요. ", 0), 0u) << next_study[1];
    const size_t left = heard->calls.size();
    h->key(SDLK_ESCAPE);
    h->frame();
    ASSERT_EQ(h->game->run_state().state, GameState::MENU);
    EXPECT_EQ(said_since(*heard, left), std::vector<std::string>{"stop"});
}

// Off, the game never asks the system for a voice, so it never starts
// speech-dispatcher, and a whole level says nothing.
TEST(EngineSpeech, OffByDefaultNothingIsReadAndNoVoiceIsLookedFor) {
    EXPECT_FALSE(PlayerSettings{}.read_aloud);
    auto heard = std::make_shared<Heard>();
    auto h = game_with(heard, true, false);
    h->frame();
    h->settle();
    h->start_and_pass_study();
    h->play_level(true);
    EXPECT_EQ(heard->asked, 0);
    EXPECT_TRUE(heard->calls.empty());
}

// The settings row turns reading aloud on with a Korean voice; without one
// it stays off and says there is none, as the page does.
TEST(EngineSpeech, TheSettingTurnsOnOnlyWithAKoreanVoice) {
    struct Case {
        bool korean;
        const char* row_after;
        bool on;
    };
    const Case cases[] = {
        {true, "소리 내어 읽기: 켜짐", true},
        {false, "소리 내어 읽기: 한국어 음성이 없습니다", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.korean);
        auto heard = std::make_shared<Heard>();
        auto h = game_with(heard, c.korean, false);
        h->frame();
        h->settle();
        h->key(SDLK_s);
        h->frame();
        ASSERT_NE(h->game->top_screen<SettingsScreen>(), nullptr);
        EXPECT_EQ(h->game->top_screen<SettingsScreen>()->rows().at(0), "소리 내어 읽기: 꺼짐");
        // The player's own setting, the first of the player's 설정.
        h->settle();
        h->key(SDLK_RETURN);
        h->frame();
        EXPECT_EQ(h->game->top_screen<SettingsScreen>()->rows().at(0), c.row_after);
        EXPECT_EQ(heard->asked, 1);
        h->key(SDLK_DOWN);
        h->key(SDLK_RETURN);  // save
        h->frame();
        EXPECT_EQ(h->game->player_settings().read_aloud, c.on);
        EXPECT_EQ(load_player_settings(h->player_dir() / PLAYER_SETTINGS_FILE).settings.read_aloud,
                  c.on);
    }
}

}  // namespace
}  // namespace hwirodam
