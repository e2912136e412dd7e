// The family's data sheet in words, for a fixture history: each fact's state
// and a line a session, newest first, with no count of questions in it.
#include "records/training_sheet.h"
#include "records/records_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hwirodam {
namespace {

// Builds a small training history by hand, turns it into sheets with training_sheet(), and
// compares every state and session line with the expected Korean wording. The facts passed in
// decide which sheets come out and in what order, while the record supplies their stages and
// sessions, matched by question. The last test hands such a sheet to report_html() together with
// figures for the same fact, to see which of the two the page shows.
const FactEntry MEDICINE{
    "약은 아침 아홉 시에 드세요.", "약은 몇 시에 드시기로 했나요?", "아침 아홉 시", {}};
const FactEntry GRANDCHILD{"손녀 이름은 하윤입니다.", "손녀 이름은 무엇인가요?", "하윤", {}};
const FactEntry UMBRELLA{"우산은 현관에 있습니다.", "우산은 어디에 두었나요?", "현관", {}};
const FactEntry KEYS{"열쇠는 서랍에 있습니다.", "열쇠는 어디에 있나요?", "서랍", {}};

// 2027-01-01 is day 20819.
constexpr long long JAN_1 = 20819;

// Three values have a meaning of their own. No opening result marks the day a fact was first seen,
// a longest interval of -1 means that nothing was answered right, and 0 means right only straight
// after being told. An interval of 0 among the missed ones likewise reads as "곧바로".
SessionSheet sheet(long long day, std::optional<bool> opening, int longest, int asked, int right,
                   std::vector<int> missed = {}) {
    SessionSheet s;
    s.day = day;
    s.opening_right = opening;
    s.longest_right_s = longest;
    s.asked = asked;
    s.right = right;
    s.missed_s = std::move(missed);
    return s;
}

// Copies the question and answer from the entry, so the training belongs to that fact; days,
// checks and sessions are left for the caller to fill in.
FactTraining training(const FactEntry& fact, TrainingStage stage) {
    FactTraining t;
    t.question = fact.question;
    t.answer = fact.answer;
    t.stage = stage;
    return t;
}

// One fact for each stage: learned, being trained again and in training. KEYS is left out on
// purpose, to give the tests a fact with no training yet. Sessions are stored oldest first, the
// reverse of the order in which the sheet lists them.
TrainingRecord fixture() {
    TrainingRecord record;
    FactTraining medicine = training(MEDICINE, TrainingStage::Learned);
    medicine.right_days = {JAN_1, JAN_1 + 1, JAN_1 + 2};
    medicine.learned_day = JAN_1 + 2;
    medicine.checks_done = 1;
    medicine.sessions = {sheet(JAN_1, std::nullopt, 240, 6, 4, {30, 480}),
                         sheet(JAN_1 + 1, true, 120, 5, 5), sheet(JAN_1 + 2, true, 0, 1, 1)};
    FactTraining grandchild = training(GRANDCHILD, TrainingStage::Retraining);
    grandchild.sessions = {sheet(JAN_1 + 9, false, -1, 2, 0, {0})};
    FactTraining umbrella = training(UMBRELLA, TrainingStage::Training);
    umbrella.right_days = {JAN_1 + 2};
    umbrella.sessions = {sheet(JAN_1 + 1, std::nullopt, 15, 3, 2, {30}),
                         sheet(JAN_1 + 2, true, 60, 4, 4)};
    record.facts = {medicine, grandchild, umbrella};
    return record;
}

TEST(TrainingSheet, EachFactsStateAndALineASessionNewestFirst) {
    const LanguageManager lang;
    const std::vector<SheetFact> sheets =
        training_sheet(fixture(), {MEDICINE, GRANDCHILD, UMBRELLA, KEYS}, lang, 10);
    // With one check done, the next falls 14 days after the learned day: 3 January gives 17
    // January. UMBRELLA has one right day of the three it needs. Missed intervals are put into
    // words like the others, so 480 seconds reads as 8 minutes. The closing flag is true only for
    // the learned fact; one in retraining has lost it.
    const std::vector<SheetFact> expected = {
        {MEDICINE.question,
         "익혔습니다 (2027년 1월 3일) · 다음 확인 2027년 1월 17일",
         {"2027년 1월 3일 · 처음 질문을 맞히셨어요 · 곧바로는 기억하셨어요 · 1번 중 1번 맞히셨어요",
          "2027년 1월 2일 · 처음 질문을 맞히셨어요 · 2분 뒤에도 기억하셨어요 · 5번 중 5번 "
          "맞히셨어요",
          "2027년 1월 1일 · 처음 보신 날 · 4분 뒤에도 기억하셨어요 · 6번 중 4번 맞히셨어요 · "
          "틀리신 때: 30초 뒤, 8분 뒤"},
         true},
        {GRANDCHILD.question,
         "다시 익히는 중",
         {"2027년 1월 10일 · 처음 질문은 놓치셨어요 · 맞히신 질문이 없었습니다 · 2번 중 0번 "
          "맞히셨어요 · "
          "틀리신 때: 곧바로"},
         false},
        {UMBRELLA.question,
         "익히는 중 · 처음 질문을 맞히신 날 1일 / 3일",
         {"2027년 1월 3일 · 처음 질문을 맞히셨어요 · 1분 뒤에도 기억하셨어요 · 4번 중 4번 "
          "맞히셨어요",
          "2027년 1월 2일 · 처음 보신 날 · 15초 뒤에도 기억하셨어요 · 3번 중 2번 맞히셨어요 · "
          "틀리신 때: 30초 뒤"},
         false},
        // Two are in training already (the one trained again first): it waits.
        {KEYS.question, "차례를 기다리는 중", {}, false},
    };
    EXPECT_EQ(sheets, expected);
    for (const SheetFact& s : sheets) {
        for (const std::string& line : s.sessions) {
            EXPECT_EQ(line.find("문항"), std::string::npos) << line;
        }
    }
    // A fact due next, with all checks passed, and the lines cut to the newest.
    TrainingRecord record = fixture();
    // With three checks done the state names no further date.
    record.facts[0].checks_done = 3;
    // The record still has GRANDCHILD and UMBRELLA in training, but the list passed here leaves
    // them out, and KEYS turns from waiting to next in line. The limit of 2 drops the oldest of
    // MEDICINE's three sessions.
    const std::vector<SheetFact> few = training_sheet(record, {MEDICINE, KEYS}, lang, 2);
    EXPECT_EQ(few[0].state, "익혔습니다 (2027년 1월 3일) · 확인을 모두 마쳤습니다");
    EXPECT_EQ(few[0].sessions.size(), 2u);
    EXPECT_EQ(few[1].state, "다음에 익히기 시작합니다");
}

TEST(TrainingSheet, IntervalsInWords) {
    const LanguageManager lang;
    struct Case {
        int seconds;
        const char* words;
    };
    // Minutes are used only for whole multiples of 60: 960 becomes 16 minutes, but 90 stays in
    // seconds rather than being rounded. Zero has a word of its own.
    for (const Case& c : {Case{0, "곧바로"}, Case{15, "15초"}, Case{30, "30초"}, Case{60, "1분"},
                          Case{240, "4분"}, Case{960, "16분"}, Case{90, "90초"}}) {
        EXPECT_EQ(interval_words(lang, c.seconds), c.words);
    }
}

TEST(TrainingSheet, TheReportPutsTheSheetFirstEscapedAndDropsTheFactsOwnFigures) {
    const LanguageManager lang;
    FactEntry tagged = MEDICINE;
    tagged.question = "약은 <b>몇 시</b>에?";
    TrainingRecord record = fixture();
    // The record's question has to change along with the entry's, or the training would no longer
    // be found for this fact.
    record.facts[0].question = tagged.question;
    AnswerSummary summary;
    FactFigures figures;
    figures.facts = "family";
    figures.question = tagged.question;
    figures.asked = 12;
    // The key joins the facts' group and the question with a bar, and uses the same question as
    // the sheet, so both speak of one fact.
    summary.facts["family|" + tagged.question] = figures;
    const std::string page =
        report_html(summary, JAN_1 + 20, lang, training_sheet(record, {tagged}, lang, 10));
    EXPECT_NE(page.find("약은 &lt;b&gt;몇 시&lt;/b&gt;에?"), std::string::npos);
    EXPECT_EQ(page.find("<b>몇"), std::string::npos);
    EXPECT_NE(page.find("<li>2027년 1월 1일 · 처음 보신 날 · 4분 뒤에도 기억하셨어요"),
              std::string::npos);
    // The 12 comes from the figures above, so finding it would mean that the fact was reported
    // twice.
    EXPECT_EQ(page.find("물은 횟수 12번"), std::string::npos) << "the sheet replaces the figures";
    // The summary's only figures were dropped in favour of the sheet, and the page must still not
    // fall back to this text.
    EXPECT_EQ(page.find(lang.get_text("records_none")), std::string::npos);
}

}  // namespace
}  // namespace hwirodam
