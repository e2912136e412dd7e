// The family game's schedule on scripted answers: what is asked, when, with
// which planned interval; a session's end; a fact learned over days and
// checked after a week, two weeks and a month, and trained again when missed.
#include "family/family_schedule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

// The sentence, the question, the right answer, then the wrong ones. A fact is known by its
// question and answer together, so the three facts can share the same wrong letters.
FactEntry fact_a() {
    return {"약은 저녁 여덟 시에 드세요.", "약은 몇 시에?", "저녁 여덟 시", {"a", "b", "c"}};
}
FactEntry fact_b() {
    return {"손자 이름은 민준이입니다.", "손자 이름은?", "민준", {"a", "b", "c"}};
}
FactEntry fact_c() {
    return {"우산은 현관에 있습니다.", "우산은 어디에?", "현관", {"a", "b", "c"}};
}

// One asking of a fact as the sheet below writes it: "S" when its sentence
// came first, the kind's letter, the planned interval, the answer.
std::string word(const ScheduleStep& step, bool correct) {
    // The first fact gets no letter, the second "b", the third "c": "S·T0b✓" is the second fact,
    // its sentence shown, asked at once and answered right. A filler would come out as "T", so
    // play() never passes one in.
    std::string out = step.study ? "S·" : "";
    out += step.kind == AskingKind::Probe ? "P" : step.kind == AskingKind::Maintenance ? "M" : "T";
    out += std::to_string(step.interval_s);
    if (step.index > 0) out += static_cast<char>('a' + step.index);
    out += correct ? "✓" : "✗";
    return out;
}

struct Script {
    // The answers to the fact's askings in order; after them, all right.
    std::vector<bool> answers;
    // Seconds from a question shown to its answer; one asking may take longer.
    int answer_s = 5;
    // Counts the askings of facts from 0 and leaves fillers out; -1 matches none of them.
    int long_pause_at = -1;
    int long_pause_s = 0;
};

// Fillers are only counted, so the lists of askings stay the same however many the schedule puts
// between them.
struct Played {
    std::vector<std::string> askings;
    int fillers = 0;
    long long ended_at_s = 0;
};

// Plays a session to its end on a clock of its own. It takes a step, moves the frame on by the
// time the answer took, then reports the answer at that later frame. Intervals therefore run from
// the answer, not from when the question appeared.
Played play(FamilySchedule& schedule, const Script& script) {
    Played out;
    long long frame = 0;
    std::size_t asked = 0;
    int steps = 0;
    // The cap keeps a schedule that never ends from hanging the test; the check after the loop
    // reports it.
    for (; steps < 2000; ++steps) {
        const ScheduleStep step = schedule.next(frame);
        // The same step until it is answered.
        EXPECT_EQ(schedule.next(frame + 1), step);
        if (step.end) break;
        const bool target = step.kind != AskingKind::Filler;
        int took = script.answer_s;
        // The pause takes the place of the usual answer time and is not added to it.
        if (target && static_cast<int>(asked) == script.long_pause_at) took = script.long_pause_s;
        frame += seconds_to_frames(took);
        // Fillers are always answered right and use up none of the scripted answers.
        bool correct = true;
        if (target) {
            if (asked < script.answers.size()) correct = script.answers[asked];
            ++asked;
            out.askings.push_back(word(step, correct));
        } else {
            ++out.fillers;
        }
        schedule.answered(correct, frame);
    }
    EXPECT_LT(steps, 2000) << "the session never ended";
    out.ended_at_s = frame / FPS;
    return out;
}

TrainingRecord with_minutes(int minutes) {
    TrainingRecord record;
    record.session_minutes = minutes;
    return record;
}

// Without an answer of its own it is the fact given; with another one it is a record for the same
// question but a different fact.
FactTraining trained(const FactEntry& fact, TrainingStage stage, const std::string& answer = {}) {
    FactTraining t;
    t.question = fact.question;
    t.answer = answer.empty() ? fact.answer : answer;
    t.stage = stage;
    return t;
}

// A fact with one session behind it, which is what makes the next session open with the cold
// question. The right days passed in must lie before the day played, as 8 and 9 do before day 10.
TrainingRecord trained_before(std::vector<long long> right_days = {}) {
    TrainingRecord record = with_minutes(5);
    FactTraining t = trained(fact_a(), TrainingStage::Training);
    t.right_days = std::move(right_days);
    // This earlier session reached 30 s, yet the sessions played from it go on at 15 s after the
    // cold question: the intervals start over each time.
    t.sessions.push_back(SessionSheet{0, std::nullopt, 30, 4, 4, {}});
    record.facts.push_back(t);
    return record;
}

// One scripted session: what goes in, the askings expected in order, and the second at which the
// last answer was given.
struct ScheduleCase {
    const char* name;
    std::vector<FactEntry> facts;
    TrainingRecord record;
    Script script;
    std::vector<std::string> askings;
    long long ended_at_s;
};

TEST(FamilySchedule, ScriptedAnswersGiveTheAskingsAndTheirIntervals) {
    // Each question takes 5 s unless said; a 5-minute session ends at 300 s.
    const std::vector<ScheduleCase> cases = {
        {"a new fact, all right: shown, asked at once, then at 15, 30, 60, 120 s; 240 s "
         "would end past the session",
         {fact_a()},
         with_minutes(5),
         {},
         {"S·T0✓", "T15✓", "T30✓", "T60✓", "T120✓"},
         250},
        {"one miss: the answer shown, asked at once, back to the last interval that held",
         {fact_a()},
         with_minutes(5),
         {.answers = {true, true, false}},
         {"S·T0✓", "T15✓", "T30✗", "S·T0✓", "T15✓", "T30✓", "T60✓"},
         185},
        {"two misses in a row: shown and asked at once until it is right",
         {fact_a()},
         with_minutes(5),
         {.answers = {true, true, false, false}},
         {"S·T0✓", "T15✓", "T30✗", "S·T0✗", "S·T0✓", "T15✓", "T30✓", "T60✓"},
         190},
        {"a miss straight after reading: asked again at once, then 15 s",
         {fact_a()},
         with_minutes(5),
         {.answers = {false}},
         {"S·T0✗", "S·T0✓", "T15✓", "T30✓", "T60✓", "T120✓"},
         255},
        {"a long pause: the interval planned stays what it was, the time goes on",
         {fact_a()},
         with_minutes(5),
         {.answers = {}, .answer_s = 5, .long_pause_at = 1, .long_pause_s = 200},
         {"S·T0✓", "T15✓", "T30✓"},
         255},
        {"a second session opens with the question cold, no sentence before it",
         {fact_a()},
         trained_before(),
         {},
         {"P0✓", "T15✓", "T30✓", "T60✓", "T120✓"},
         250},
        {"a cold question missed: the answer shown, asked at once, then 15 s",
         {fact_a()},
         trained_before(),
         {.answers = {false}},
         {"P0✗", "S·T0✓", "T15✓", "T30✓", "T60✓", "T120✓"},
         255},
        {"right at the cold question on a third day: learned, and the session ends",
         {fact_a()},
         trained_before({8, 9}),
         {},
         {"P0✓"},
         5},
        {"two new facts, a third waits: both shown and asked before the intervals begin",
         {fact_a(), fact_b(), fact_c()},
         with_minutes(5),
         {},
         {"S·T0✓", "S·T0b✓", "T15✓", "T15b✓", "T30✓", "T30b✓", "T60✓", "T60b✓", "T120✓", "T120b✓"},
         255},
        {"slow answers: the session's length ends it",
         {fact_a(), fact_b()},
         with_minutes(5),
         {.answers = {}, .answer_s = 140},
         {"S·T0✓", "S·T0b✓", "T15✓"},
         420},
        {"thirty minutes: up to 480 s, since 960 s would end past the session",
         {fact_a()},
         with_minutes(30),
         {},
         {"S·T0✓", "T15✓", "T30✓", "T60✓", "T120✓", "T240✓", "T480✓"},
         980},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 engine(7);
        FamilySchedule schedule(c.facts, c.record, 10, 0, 20, engine);
        // The first case by the clock: asked at 0 and answered at 5, then asked at 20, 55, 120 and
        // 245, with the last answer at 250. The next interval would fall at 490, past 300, so the
        // session ends at 250 and does not wait for 300. With slow answers the first fact was due
        // at 155 but is asked at 280; it is still written as T15, since the planned interval is
        // what counts.
        const Played played = play(schedule, c.script);
        EXPECT_EQ(played.askings, c.askings);
        EXPECT_EQ(played.ended_at_s, c.ended_at_s);
        EXPECT_TRUE(schedule.finished());
        // Once ended it stays ended, even when asked with an earlier frame.
        EXPECT_TRUE(schedule.next(0).end);
    }
}

// One session of all right answers on `day`.
void session(TrainingRecord& record, long long day, std::vector<bool> answers = {},
             std::vector<std::string>* askings = nullptr) {
    std::mt19937_64 engine(3);
    // The schedule starts from the record as the last session left it, and its own record is
    // written back below. Without that step each day would look like the first.
    FamilySchedule schedule({fact_a()}, record, day, 0, 20, engine);
    Script script;
    script.answers = std::move(answers);
    const Played played = play(schedule, script);
    if (askings) *askings = played.askings;
    record = schedule.record();
}

// One session in a run of days: the script, the first asking expected, and the state of the fact
// once the session is over.
struct Day {
    long long day;
    std::vector<bool> answers;
    const char* first_asking;
    TrainingStage stage;
    std::optional<long long> next_check;
};

// The checks are counted from the day the fact was learned, not from the last check: learned on
// day 2, it is due on 9, 16 and 32, which is 7, 14 and 30 days later. In the second run the misses
// on days 2 and 12 each wipe the count, though the rest of that session goes right, so three new
// days are needed: 3, 4, 5 and then 13, 14, 15.
TEST(FamilySchedule, LearnedOnThreeDaysThenCheckedAfterAWeekTwoWeeksAndAMonth) {
    const std::vector<std::vector<Day>> runs = {
        {
            {0, {}, "S·T0✓", TrainingStage::Training, std::nullopt},
            // Twice on one day counts once.
            {0, {}, "P0✓", TrainingStage::Training, std::nullopt},
            {0, {}, "P0✓", TrainingStage::Training, std::nullopt},
            {1, {}, "P0✓", TrainingStage::Training, std::nullopt},
            {2, {}, "P0✓", TrainingStage::Learned, 9},
            // Nothing due: a reminder that counts as no check.
            {5, {}, "M0✓", TrainingStage::Learned, 9},
            {9, {}, "M0✓", TrainingStage::Learned, 16},
            {16, {}, "M0✓", TrainingStage::Learned, 32},
            // A check put off is asked at the next session after its day.
            {40, {}, "M0✓", TrainingStage::Learned, std::nullopt},
        },
        {
            {0, {}, "S·T0✓", TrainingStage::Training, std::nullopt},
            {1, {}, "P0✓", TrainingStage::Training, std::nullopt},
            // A miss at the cold question starts the count again.
            {2, {false}, "P0✗", TrainingStage::Training, std::nullopt},
            {3, {}, "P0✓", TrainingStage::Training, std::nullopt},
            {4, {}, "P0✓", TrainingStage::Training, std::nullopt},
            {5, {}, "P0✓", TrainingStage::Learned, 12},
            // Missed at its check: trained again at once and from then on.
            {12, {false}, "M0✗", TrainingStage::Retraining, std::nullopt},
            {13, {}, "P0✓", TrainingStage::Retraining, std::nullopt},
            {14, {}, "P0✓", TrainingStage::Retraining, std::nullopt},
            {15, {}, "P0✓", TrainingStage::Learned, 22},
        },
    };
    for (const std::vector<Day>& run : runs) {
        // One record goes through the whole run, so each day rests on all the days before it and
        // their order matters.
        TrainingRecord record = with_minutes(5);
        for (const Day& d : run) {
            SCOPED_TRACE("day " + std::to_string(d.day) + " " + d.first_asking);
            std::vector<std::string> askings;
            session(record, d.day, d.answers, &askings);
            ASSERT_FALSE(askings.empty());
            // Only the opening is compared, because it alone shows whether the fact was new, in
            // training or being checked.
            EXPECT_EQ(askings.front(), d.first_asking);
            ASSERT_EQ(record.facts.size(), 1u);
            EXPECT_EQ(record.facts[0].stage, d.stage);
            EXPECT_EQ(next_check_day(record.facts[0]), d.next_check);
            // Two sessions on one day leave two sheets, so the newest is the one to look at.
            EXPECT_EQ(record.facts[0].sessions.back().day, d.day);
        }
    }
}

TEST(FamilySchedule, TheSheetHoldsEachSessionsOpeningLongestAndMisses) {
    TrainingRecord record = with_minutes(5);
    // Right after reading, right at 15 s, missed at 30 s, then all right. The sheet should show 7
    // askings with 6 right, 60 s as the longest interval held and 30 as the one missed. Its
    // opening is empty, since a new fact is shown before it is asked.
    session(record, 0, {true, true, false});
    // The single miss is the cold question. It is kept as the opening, false, and not in the list
    // of missed intervals, which stays empty although only 5 of 6 were right.
    session(record, 1, {false});
    ASSERT_EQ(record.facts[0].sessions.size(), 2u);
    // S·T0✓ T15✓ T30✗ S·T0✓ T15✓ T30✓ T60✓
    EXPECT_EQ(record.facts[0].sessions[0], (SessionSheet{0, std::nullopt, 60, 7, 6, {30}}));
    // P0✗ S·T0✓ T15✓ T30✓ T60✓ T120✓
    EXPECT_EQ(record.facts[0].sessions[1], (SessionSheet{1, false, 120, 6, 5, {}}));
}

TEST(FamilySchedule, FactsInTrainingAreTheChosenOrTheFirstTwoNotLearned) {
    const std::vector<FactEntry> facts = {fact_a(), fact_b(), fact_c()};
    FactTraining learned_a = trained(fact_a(), TrainingStage::Learned);
    // Gives the learned fact the day its checks are counted from.
    learned_a.learned_day = 3;
    FactTraining again_c = trained(fact_c(), TrainingStage::Retraining);
    // The same question with another answer is another fact.
    FactTraining other_b = trained(fact_b(), TrainingStage::Learned, "서준");
    struct Case {
        std::vector<FactTraining> trained;
        std::vector<FactKey> chosen;
        std::vector<std::size_t> expected;
    };
    // At most two facts train at once. With nothing chosen, the first two not learned are taken. A
    // choice is not topped up: with a learned and b chosen, b trains alone. A fact being trained
    // again comes first even when not chosen, so c leaves room for just one of a and b. A choice
    // that matches no fact gives an empty list and does not fall back to the first two.
    const std::vector<Case> cases = {
        {{}, {}, {0, 1}},
        {{learned_a}, {}, {1, 2}},
        {{other_b}, {}, {0, 1}},
        {{}, {fact_key(fact_c())}, {2}},
        {{learned_a}, {fact_key(fact_a()), fact_key(fact_b())}, {1}},
        {{again_c}, {fact_key(fact_a()), fact_key(fact_b())}, {2, 0}},
        {{}, {{"없는 질문", "답"}}, {}},
        // The question alone is not the fact.
        {{}, {{fact_b().question, "서준"}}, {}},
    };
    for (const Case& c : cases) {
        TrainingRecord record;
        record.facts = c.trained;
        record.chosen = c.chosen;
        // The result holds positions in the list of facts, in the order they are to be trained, so
        // {2, 0} is not the same as {0, 2}.
        EXPECT_EQ(facts_in_training(facts, record), c.expected);
    }
}

TEST(FamilySchedule, TheAnswersFileNamesEachAsking) {
    struct Case {
        AskingKind kind;
        const char* name;
    };
    for (const Case& c :
         {Case{AskingKind::Probe, "probe"}, Case{AskingKind::Training, "training"},
          Case{AskingKind::Maintenance, "maintenance"}, Case{AskingKind::Filler, ""}}) {
        // A filler asks about none of the family's facts and has an empty name.
        EXPECT_EQ(asking_name(c.kind), c.name);
    }
}

TEST(FamilySchedule, OnlyTheOfferedLengthsAreKept) {
    for (int m : SESSION_MINUTES_CHOICES) EXPECT_EQ(valid_session_minutes(m), m);
    // Zero, negative and very large values, as a damaged or hand-edited record might hold, give
    // the default length; so do plausible ones that are not offered, such as 7.
    for (int m : {0, -5, 7, 31, 1000}) EXPECT_EQ(valid_session_minutes(m), DEFAULT_SESSION_MINUTES);
}

}  // namespace
}  // namespace hwirodam
