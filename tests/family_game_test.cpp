// The family game in the real engine: a fact entered from the template is on
// the study screen and is asked with the caregiver's options, then at growing
// intervals between the built-in fillers; later sessions open with the
// question cold; a miss shows the answer; the session row is the game's own
// and holds nothing of the fact; the menu's own new game is the built-in one.
#include "data_files.h"
#include "engine_harness.h"
#include "engine_seam.h"
#include "family/family_facts.h"
#include "family/family_store.h"
#include "family/training_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::EngineHarness;

// Plays the family game through EngineHarness with keys and frames, then reads the game's state,
// its trials, the page's blocks and the session log. medicine() is the one fact in the family
// tables used here, so its sentence or question tells a family game from a built-in one.
// start_family_game needs the menu and a table that is not empty. Space then leaves the study
// screen for the questions, and Escape goes back to the menu, so the order of keys and frames
// matters.
FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

bool is_filler(const std::string& question) {
    return std::any_of(FILLERS.begin(), FILLERS.end(),
                       [&](const FillerEntry& f) { return f.question == question; });
}

FamilyFact grandchild() {
    FamilyFact fact = fill_template(FactKind::PERSON_NAME, "손녀", "하윤");
    fact.wrong = {"서연", "지우", "수아"};
    return fact;
}

FamilyFact umbrella() {
    FamilyFact fact = fill_template(FactKind::OBJECT_PLACE, "우산", "현관 신발장 옆");
    fact.wrong = {"안방 옷장 안", "거실 소파 밑", "부엌 식탁 위"};
    return fact;
}

// The family's facts stored, a session of `minutes`, and the day the game
// thinks it is, as another copy of the game left them.
std::function<void(EngineOptions&)> family_day(long long day,
                                               const std::vector<FamilyFact>& facts = {medicine()},
                                               int minutes = 0) {
    return [=](EngineOptions& o) {
        o.records_today = day;
        if (!fs::exists(*o.family_file)) {
            FamilyRecord record;
            record.facts = facts;
            std::mt19937_64 engine(5);
            record.pin = *make_pin("1234", engine);
            ASSERT_TRUE(data_files::write_atomically(*o.family_file, family_to_json(record, true)));
        }
        if (minutes > 0) {
            TrainingStore training(training_file_for(*o.family_file));
            training.load();
            TrainingRecord record = training.record();
            record.session_minutes = minutes;
            ASSERT_FALSE(training.store(record));
        }
    };
}

// Steps until the next question or screen stands and takes presses.
void until_playing(EngineHarness& h) {
    for (int i = 0; i < 10 * FPS && h.game->run_state().state == GameState::FEEDBACK; ++i) {
        h.quick_frames(1);
    }
    h.settle();
}

void answer(EngineHarness& h, bool correct) {
    const int index = correct ? h.correct_index() : h.wrong_index();
    h.click(h.game->run_state().option_rects.at(static_cast<std::size_t>(index)));
    h.frame();
    until_playing(h);
}

// F on the menu, as the player starts the family's game.
void start_with_f(EngineHarness& h) {
    h.frame();
    h.settle();
    h.key(SDLK_f);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
}

// Answers fillers right until the fact is asked; how many frames that took.
long long fillers_until_fact(EngineHarness& h, const std::string& question) {
    const long long from = h.game->run_state().frame_count;
    for (int i = 0; i < 200 && h.game->levels()->get_current_trial()->prompt != question; ++i) {
        EXPECT_FALSE(h.game->level_study_active());
        EXPECT_TRUE(is_filler(h.game->levels()->get_current_trial()->prompt));
        answer(h, true);
    }
    return h.game->run_state().frame_count - from;
}

std::vector<std::string> block_texts(const EngineHarness& h) {
    std::vector<std::string> shown;
    for (const WebContentBlock& b : h.game->_build_web_content_blocks()) shown.push_back(b.text);
    return shown;
}

TEST(FamilyGame, TheFirstSessionShowsTheFactAsksItAtOnceAndAgainAfterFifteenSeconds) {
    EngineHarness h(1440, 900, true);
    h.frame();
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    ASSERT_TRUE(h.game->level_study_active());
    EXPECT_EQ(block_texts(h),
              (std::vector<std::string>{"이것을 외워 두세요", "약은 아침 아홉 시에 드세요.",
                                        "잠시 뒤에 다시 여쭤 보겠습니다.",
                                        h.game->language()->get_text("study_continue")}));
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    const std::optional<Trial> first = h.game->levels()->get_current_trial();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->prompt, "약은 몇 시에 드시기로 했나요?");
    EXPECT_EQ(std::set<std::string>(first->options.begin(), first->options.end()),
              (std::set<std::string>{"아침 아홉 시", "점심 열두 시", "저녁 일곱 시", "밤 열 시"}));
    const std::vector<std::string> shown = block_texts(h);
    EXPECT_EQ(shown.front(), first->prompt);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), first->options);
    h.settle();
    answer(h, true);
    // Fillers fill the fifteen seconds, then the fact comes again.
    const long long waited = fillers_until_fact(h, first->prompt);
    EXPECT_GE(waited, 15 * FPS - 2 * FPS);
    EXPECT_LT(waited, 15 * FPS + 4 * FPS);
    EXPECT_FALSE(h.game->level_study_active());
    ASSERT_NE(h.game->family_schedule(), nullptr);
}

TEST(FamilyGame, ASecondSessionOpensWithTheColdQuestionBeforeAnyStudyScreen) {
    EngineHarness h(family_day(20000));
    start_with_f(h);
    ASSERT_TRUE(h.game->level_study_active()) << "the first session shows the fact first";
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    answer(h, true);
    h.key(SDLK_ESCAPE);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::MENU);

    // Another start of the game, a day later.
    h.restart(family_day(20001));
    start_with_f(h);
    EXPECT_FALSE(h.game->level_study_active());
    EXPECT_TRUE(h.game->run_state().study_screens.empty());
    EXPECT_EQ(h.game->levels()->get_current_trial()->prompt, medicine().question);
}

TEST(FamilyGame, AMissShowsTheAnswerForFourSecondsThenTheSentenceAndAsksAtOnce) {
    // Whatever the built-in game's settings say about a miss.
    for (const bool show_answer : {false, true}) {
        SCOPED_TRACE(show_answer);
        PlayerSettings settings;
        settings.show_answer_after_miss = show_answer;
        settings.ask_again_after_miss = false;
        EngineHarness h(1440, 900, true, settings);
        h.frame();
        ASSERT_TRUE(h.game->start_family_game(to_fact_table({medicine()})));
        h.frame();
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        h.settle();
        const int right = h.correct_index();
        h.click(h.game->run_state().option_rects.at(static_cast<std::size_t>(h.wrong_index())));
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        EXPECT_EQ(h.game->run_state().feedback_text, "정답은 ‘아침 아홉 시’입니다.");
        EXPECT_EQ(h.game->run_state().marked_option, right);
        // A press does not cut it short.
        h.settle();
        h.key(SDLK_SPACE);
        h.quick_frames(4 * FPS - PRESS_GUARD_FRAMES - 2);
        EXPECT_EQ(h.game->run_state().state, GameState::FEEDBACK);
        h.quick_frames(2);
        ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
        ASSERT_TRUE(h.game->level_study_active());
        EXPECT_EQ(h.game->run_state().study_screens.at(0).lines.at(0), medicine().fact);
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        EXPECT_EQ(h.game->levels()->get_current_trial()->prompt, medicine().question);
    }
}

// The answers file, read back by Python's csv module: each asking of the
// family's fact says what kind it was and the interval planned before it;
// fillers leave both blank; every row carries its session's id.
TEST(FamilyGame, TheAnswersFileSaysEachAskingsKindAndPlannedInterval) {
    EngineHarness h(family_day(20000));
    start_with_f(h);
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    answer(h, true);                             // at once after the study screen
    fillers_until_fact(h, medicine().question);  // fifteen seconds on
    answer(h, false);
    h.settle();
    h.key(SDLK_SPACE);  // the sentence again, then asked at once
    h.frame();
    h.settle();
    ASSERT_EQ(h.game->levels()->get_current_trial()->prompt, medicine().question);
    answer(h, true);
    h.key(SDLK_ESCAPE);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::MENU);
    h.restart(family_day(20001));
    start_with_f(h);
    h.settle();
    answer(h, true);  // the cold question that opens the next session
    h.key(SDLK_ESCAPE);
    h.frame();

    const fs::path answers = h.log_file().parent_path() / "velnor_33_spaced_retrieval_answers.csv";
    const std::string out = test::run_python(
        "import csv, re, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
        "ids = []\n"
        "for r in rows:\n"
        "    assert re.fullmatch('[0-9a-f]{32}', r['session']), r['session']\n"
        "    if r['session'] not in ids: ids.append(r['session'])\n"
        "    if r['kind'] == 'target':\n"
        "        print(ids.index(r['session']), r['asking'], r['interval_s'], r['correct'])\n"
        "    else:\n"
        "        assert r['asking'] == '' and r['interval_s'] == '', r\n"
        "print(len(ids), 'sessions')\n",
        {answers.string()});
    EXPECT_EQ(out,
              "0 training 0 1\n"
              "0 training 15 0\n"
              "0 training 0 1\n"
              "1 probe 0 1\n"
              "2 sessions\n");
}

TEST(FamilyGame, ASessionEndsWithAClosingLineAndACompletedRow) {
    EngineHarness h(family_day(20000, {medicine()}, 5));
    start_with_f(h);
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    int answers = 0;
    while (h.game->run_state().state == GameState::PLAYING && answers < 400) {
        answer(h, true);
        ++answers;
    }
    ASSERT_EQ(h.game->run_state().state, GameState::GAME_COMPLETE);
    EXPECT_EQ(h.game->run_state().summary_lines,
              std::vector<std::string>{"오늘은 여기까지 하겠습니다. 함께해 주셔서 고맙습니다."});
    // Once 120 s held (after 15 + 30 + 60 + 120 s at least): 240 s would end past the five.
    EXPECT_GT(h.game->run_state().frame_count, 225 * FPS);
    EXPECT_LT(h.game->run_state().frame_count, 5 * 60 * FPS);
    const auto rows = h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][test::COL_STATUS], "completed");
    EXPECT_EQ(rows[0][test::COL_CORRECT], std::to_string(answers));
    h.frame();
    h.settle();
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
}

TEST(FamilyGame, OverThreeDaysTheFactIsLearnedAndTheNextComesIntoTraining) {
    const std::vector<FamilyFact> facts = {medicine(), grandchild(), umbrella()};
    EngineHarness h(family_day(20000, facts, 5));
    // Day one, twice; then the next two days: the cold question right each time.
    const long long days[] = {20000, 20000, 20001, 20002};
    for (std::size_t session = 0; session < std::size(days); ++session) {
        SCOPED_TRACE(session);
        if (session > 0) h.restart(family_day(days[session], facts));
        start_with_f(h);
        if (session == 0) {
            for (int studied = 0; studied < 2; ++studied) {
                ASSERT_TRUE(h.game->level_study_active());
                h.settle();
                h.key(SDLK_SPACE);
                h.frame();
                h.settle();
                answer(h, true);
            }
        } else {
            h.settle();
            for (const FamilyFact& opening : {medicine(), grandchild()}) {
                ASSERT_FALSE(h.game->level_study_active());
                ASSERT_EQ(h.game->levels()->get_current_trial()->prompt, opening.question);
                answer(h, true);
            }
        }
        // The last day's session ends by itself once both are learned.
        const bool ended = h.game->run_state().state == GameState::GAME_COMPLETE;
        EXPECT_EQ(ended, session + 1 == std::size(days));
        h.key(ended ? SDLK_RETURN : SDLK_ESCAPE);
        h.frame();
        ASSERT_EQ(h.game->run_state().state, GameState::MENU);
    }
    const TrainingStore& kept = *h.game->training_store();
    ASSERT_EQ(kept.record().facts.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept.record().facts[i].stage, TrainingStage::Learned);
        EXPECT_EQ(kept.record().facts[i].learned_day, 20002);
        EXPECT_EQ(next_check_day(kept.record().facts[i]), 20009);
    }
    // The caregiver's area says so, and offers to put in the next.
    h.settle();
    h.key(SDLK_g);
    h.frame();
    h.settle();
    for (const SDL_Keycode digit : {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_RETURN}) h.key(digit);
    h.frame();
    ASSERT_NE(h.game->caregiver_area(), nullptr);
    EXPECT_EQ(h.game->caregiver_area()->screen(), CaregiverArea::Screen::MAIN);
    EXPECT_EQ(h.game->caregiver_area()->message(), "익히셨습니다. 새 이야기를 넣으셔도 됩니다.");
    h.key(SDLK_ESCAPE);
    h.frame();

    // The next day the third fact is shown first; the learned wait for their check.
    h.restart(family_day(20003, facts));
    start_with_f(h);
    ASSERT_TRUE(h.game->level_study_active());
    EXPECT_EQ(h.game->run_state().study_screens.at(0).lines.at(0), umbrella().fact);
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
    // One right and one wrong answer were given before Escape, so columns 7 and 8 each read 1.
    EXPECT_EQ(rows[0][7], "1");
    EXPECT_EQ(rows[0][8], "1");
    const std::string log = test::read_file(h.log_file());
    // The three words cover the fact's sentence and question (약은), its answer (아침) and one of the
    // wrong options (점심).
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
    // Each round starts from the menu with Return and goes back with Escape, which gives the
    // family table from before the loop twenty chances to turn up in a menu start.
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
    // The loop's last games were built-in ones, so a family game was started and left again just
    // before; otherwise a table kept from the last game would not show here.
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
    // The same fact before and after shows that the refused call did not swap the table under the
    // running game.
    EXPECT_EQ(h.game->levels()->fact->fact, before);
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
}

// Her voice in the family game, heard through SDL's disk audio driver (the
// "loudspeaker" is a file, made anew for each recording played): the
// sentence's recording on its study screen, the question's with the
// question, R playing it again; the built-in game opens no sound at all.
std::vector<std::int16_t> tone(double hz, double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * VOICE_RATE));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * hz * double(i) / VOICE_RATE));
    }
    return out;
}

// Upward zero crossings a second in what the loudspeaker file holds.
double heard_pitch(const fs::path& file) {
    if (!fs::exists(file)) return 0;
    const std::string raw = test::read_file(file);
    if (raw.size() < 2) return 0;
    std::vector<std::int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    std::size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 2000) ++first;
    std::size_t last = s.size();
    while (last > first && std::abs(s[last - 1]) < 2000) --last;
    if (last <= first + VOICE_RATE / 10) return 0;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings * double(VOICE_RATE) / double(last - first);
}

// Frames until the loudspeaker file holds `seconds` of sound (it plays in real time).
void until_heard(EngineHarness& h, const fs::path& file, double seconds) {
    const auto size = [&] {
        std::error_code ec;
        const auto n = fs::file_size(file, ec);
        return ec ? 0 : n;
    };
    for (int i = 0; i < 400 && size() < static_cast<std::uintmax_t>(seconds * VOICE_RATE * 2);
         ++i) {
        SDL_Delay(10);
        h.quick_frames(1);
    }
}

TEST(FamilyGame, HerVoiceIsHeardOnTheStudyScreenWithTheQuestionAndByR) {
    if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
    if (!test::has_disk_audio()) GTEST_SKIP() << "this SDL has no disk audio driver";
    test::TempDir sound;
    const fs::path out = sound.path() / "loudspeaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        FamilyFact fact = medicine();
        fact.voice_fact = FactVoice{std::string(NATIVE_VOICE_TYPE), encode_voice(tone(440, 0.8))};
        fact.voice_question =
            FactVoice{std::string(NATIVE_VOICE_TYPE), encode_voice(tone(880, 0.6))};
        EngineHarness h([&](EngineOptions& o) {
            o.records_today = 20000;
            FamilyStore store(*o.family_file);
            store.load();
            ASSERT_FALSE(store.add_fact(fact));
        });
        ASSERT_EQ(h.game->family_store()->record().facts.at(0).voice_fact, fact.voice_fact);
        start_with_f(h);
        ASSERT_TRUE(h.game->level_study_active());
        until_heard(h, out, 0.8);
        EXPECT_NEAR(heard_pitch(out), 440, 9) << "the sentence's recording on its study screen";
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        ASSERT_EQ(h.game->levels()->get_current_trial()->prompt, fact.question);
        until_heard(h, out, 0.6);
        EXPECT_NEAR(heard_pitch(out), 880, 18) << "the question's, with the question";
        fs::remove(out);
        h.key(SDLK_r);
        h.frame();
        until_heard(h, out, 0.6);
        EXPECT_NEAR(heard_pitch(out), 880, 18) << "다시 듣기 by R";
        // And by its button, which answers nothing.
        const std::optional<Rect> button = EngineSeam::repeat_button(*h.game);
        ASSERT_TRUE(button.has_value());
        fs::remove(out);
        h.click(*button);
        h.frame();
        until_heard(h, out, 0.6);
        EXPECT_NEAR(heard_pitch(out), 880, 18) << "다시 듣기 by its button";
        EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
        EXPECT_EQ(h.game->levels()->get_current_trial()->prompt, fact.question);
    }
    fs::remove(out);
    {
        // The built-in game: R is no key of its own, and nothing is heard.
        EngineHarness h;
        h.frame();
        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        h.settle();
        h.key(SDLK_r);
        h.quick_frames(30);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(EngineSeam::repeat_button(*h.game).has_value());
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace hwirodam
