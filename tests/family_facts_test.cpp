// The family's facts as a caregiver enters them: the templates' sentences and
// questions, their suggested wrong answers, and the message each bad entry
// gets, byte for byte as the caregiver reads it.
#include "family/family_facts.h"
#include "language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

// Builds facts with fill_template, completes them with wrong answers given by hand or drawn by
// suggest_wrong_answers, and passes them to check_fact_text, check_room and the question checks,
// ending with to_fact_table. These functions take plain values and return their findings, so the
// tests share no state and can run in any order. The fact made here is the good one that the check
// tests start from; its wrong answers are set by hand because fill_template leaves them empty.
// Problems carry a field, an index and a message key, which LanguageManager turns into the
// caregiver's words.
FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

TEST(FamilyTemplates, WriteTheSentenceAndTheQuestion) {
    struct Case {
        FactKind kind;
        const char* subject;
        const char* answer;
        const char* fact;
        const char* question;
    };
    // The particle after the subject follows its last syllable: 약 ends in a consonant and takes 은,
    // 열쇠 ends in a vowel and takes 는. Where the template puts its own word before the particle, as
    // in 치과에 가는 날은 or 손녀 이름은, the subject makes no difference.
    const Case cases[] = {
        {FactKind::MEDICINE_TIME, "약", "아침 아홉 시", "약은 아침 아홉 시에 드세요.",
         "약은 몇 시에 드시기로 했나요?"},
        {FactKind::MEDICINE_TIME, "혈압약", "저녁 여덟 시", "혈압약은 저녁 여덟 시에 드세요.",
         "혈압약은 몇 시에 드시기로 했나요?"},
        {FactKind::MEDICINE_TIME, "감기 시럽", "낮 열두 시", "감기 시럽은 낮 열두 시에 드세요.",
         "감기 시럽은 몇 시에 드시기로 했나요?"},
        {FactKind::MEDICINE_TIME, "비타민", "아침 여덟 시", "비타민은 아침 여덟 시에 드세요.",
         "비타민은 몇 시에 드시기로 했나요?"},
        // No final consonant: the particle's other form.
        {FactKind::MEDICINE_TIME, "소화제", "저녁 일곱 시", "소화제는 저녁 일곱 시에 드세요.",
         "소화제는 몇 시에 드시기로 했나요?"},
        {FactKind::HOSPITAL_DAY, "치과", "목요일", "치과에 가는 날은 목요일입니다.",
         "치과에 가는 날은 무슨 요일인가요?"},
        {FactKind::PERSON_NAME, "손녀", "하윤", "손녀 이름은 하윤입니다.",
         "손녀 이름은 무엇인가요?"},
        {FactKind::OBJECT_PLACE, "안경", "침대 옆 탁자", "안경은 침대 옆 탁자에 있습니다.",
         "안경은 어디에 있나요?"},
        {FactKind::OBJECT_PLACE, "열쇠", "현관 서랍", "열쇠는 현관 서랍에 있습니다.",
         "열쇠는 어디에 있나요?"},
        {FactKind::APPOINTMENT, "경로당 모임", "화요일 오후 두 시",
         "경로당 모임은 화요일 오후 두 시입니다.", "경로당 모임은 언제인가요?"},
        {FactKind::APPOINTMENT, "딸 오는 날", "일요일", "딸 오는 날은 일요일입니다.",
         "딸 오는 날은 언제인가요?"},
        {FactKind::APPOINTMENT, "병원 차", "오후 3", "병원 차는 오후 3입니다.",
         "병원 차는 언제인가요?"},
        // An empty subject takes the template's own; spaces around are dropped.
        {FactKind::MEDICINE_TIME, "  ", " 아침 아홉 시 ", "약은 아침 아홉 시에 드세요.",
         "약은 몇 시에 드시기로 했나요?"},
        {FactKind::PERSON_NAME, "", "민준", "손자 이름은 민준입니다.", "손자 이름은 무엇인가요?"},
        // The face's question is asked of its photo, whoever it shows.
        {FactKind::PERSON_FACE, "손녀", "하윤", "이 분은 손녀 하윤입니다.", "이 분은 누구신가요?"},
        {FactKind::PERSON_FACE, "큰아들", "민수", "이 분은 큰아들 민수입니다.",
         "이 분은 누구신가요?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fact);
        const FamilyFact fact = fill_template(c.kind, c.subject, c.answer);
        EXPECT_EQ(fact.fact, c.fact);
        EXPECT_EQ(fact.question, c.question);
        // The answer is stored without its outer spaces, so the spaces typed around 아침 아홉 시 reach
        // neither the sentence nor the option.
        EXPECT_EQ(fact.answer, trim_text(c.answer));
        EXPECT_EQ(fact.kind, c.kind);
        // A template never supplies wrong answers by itself; the caller must add three before the
        // fact can pass check_fact_text.
        EXPECT_TRUE(fact.wrong.empty());
    }
    // The free kind has no sentence to fill: the subject is dropped, and the answer alone is kept
    // for the caregiver to write around.
    const FamilyFact free = fill_template(FactKind::FREE, "약", "아무 답");
    EXPECT_TRUE(free.fact.empty());
    EXPECT_TRUE(free.question.empty());
    EXPECT_EQ(free.answer, "아무 답");
}

TEST(FamilyTemplates, TheSixAreOfferedInOrder) {
    std::vector<std::string> names;
    for (const FactTemplate& t : FACT_TEMPLATES) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"약 먹는 시간", "병원 가는 날", "사람 이름",
                                               "물건 둔 곳", "약속", "사람 얼굴"}));
    for (const FactTemplate& t : FACT_TEMPLATES) {
        // The addresses are compared, so find_template must return the table's own entry and not a
        // copy, and the loop has to take t by reference.
        EXPECT_EQ(find_template(t.kind), &t);
        EXPECT_EQ(fact_kind_from_key(fact_kind_key(t.kind)), t.kind);
    }
    // FREE has a key but no template, so a caller of find_template must be ready for a null
    // pointer.
    EXPECT_EQ(find_template(FactKind::FREE), nullptr);
    EXPECT_EQ(fact_kind_from_key("free"), FactKind::FREE);
    // A key that is not known gives an empty optional and does not fall back to FREE, so a wrong
    // key can be told from a free fact.
    EXPECT_FALSE(fact_kind_from_key("medicine").has_value());
}

TEST(FamilySuggestions, ThreeOfTheSameKindNeverTheAnswerNorWhatTheFamilyNames) {
    // The family already has a grandchild 서연 and a medicine at 밤 열 시.
    std::vector<FamilyFact> family = {medicine()};
    // This answer is also on the list of medicine times, so it must disappear from what is offered
    // for another medicine.
    family[0].answer = "밤 열 시";
    FamilyFact grandchild = fill_template(FactKind::PERSON_NAME, "손녀", "서연");
    // These names are not in the never set for 지호 below. Only the family's answers are held back,
    // so any of these that are on the list must still come up.
    grandchild.wrong = {"지우", "수아", "하은"};
    family.push_back(grandchild);

    struct Case {
        FactKind kind;
        const char* answer;
        std::set<std::string> never;
    };
    const Case cases[] = {
        {FactKind::MEDICINE_TIME, "아침 아홉 시", {"아침 아홉 시", "밤 열 시"}},
        {FactKind::HOSPITAL_DAY, "목요일", {"목요일"}},
        {FactKind::PERSON_NAME, "지호", {"지호", "서연"}},
        {FactKind::OBJECT_PLACE, "안방 서랍", {"안방 서랍"}},
        {FactKind::APPOINTMENT, "화요일 오후 두 시", {"화요일 오후 두 시"}},
    };
    std::mt19937_64 engine(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::vector<std::string>& list = suggestion_list(c.kind);
        std::set<std::string> offered;
        // Many rounds are needed for the count after the loop. With 목요일 as the answer six weekdays
        // are left, and an even draw of three misses a given one half the time, so 200 draws leave
        // practically no chance of missing it. The seed keeps the result the same on each run.
        for (int round = 0; round < 200; ++round) {
            const std::vector<std::string> wrong =
                suggest_wrong_answers(c.kind, c.answer, family, engine);
            ASSERT_EQ(wrong.size(), 3u);
            // The set drops repeats, so a size of three means the three are all different.
            EXPECT_EQ(std::set<std::string>(wrong.begin(), wrong.end()).size(), 3u);
            for (const std::string& w : wrong) {
                // A count of exactly 1 proves two things: the suggestion comes from this kind's
                // list, and the list does not hold it twice.
                EXPECT_EQ(std::count(list.begin(), list.end(), w), 1) << w;
                EXPECT_EQ(c.never.count(w), 0u) << w;
                offered.insert(w);
            }
            // What a template suggests passes the checks as it stands.
            FamilyFact fact = fill_template(c.kind, "", c.answer);
            fact.wrong = wrong;
            EXPECT_TRUE(check_fact_text(fact).empty());
        }
        // Over 200 draws every allowed entry of the list comes up.
        std::size_t allowed = 0;
        // Counted from the list and not from the size of never, because a forbidden text that is
        // not on the list takes nothing away. Together with the checks in the loop, equal counts
        // mean the two sets are the same.
        for (const std::string& entry : list) allowed += c.never.count(entry) == 0 ? 1 : 0;
        EXPECT_EQ(offered.size(), allowed);
    }
    // A free fact has no list to draw from, so the result is empty and the caregiver must write
    // all three.
    EXPECT_TRUE(suggest_wrong_answers(FactKind::FREE, "답", family, engine).empty());
}

TEST(FamilySuggestions, NeutralNamesHoldNoneOfTheBuiltInFamily) {
    // The built-in facts' own family names are not offered as anyone's.
    for (const std::string& name : suggestion_list(FactKind::PERSON_NAME)) {
        // Names are compared with every built-in answer, whatever its question, so the test need
        // not know which facts are about people.
        for (const FactEntry& f : FACTS) EXPECT_NE(f.answer, name);
    }
}

TEST(FamilySuggestions, FewerThanThreeLeftGivesWhatIsLeft) {
    std::vector<FamilyFact> family;
    // Four days are taken by the family and 금요일 is the answer, so five of the seven are gone and
    // two are left. The result is then shorter than three, and a caller must not index it blindly.
    for (const char* day : {"월요일", "화요일", "수요일", "목요일"}) {
        family.push_back(fill_template(FactKind::HOSPITAL_DAY, "병원", day));
    }
    std::mt19937_64 engine(2);
    const std::vector<std::string> wrong =
        suggest_wrong_answers(FactKind::HOSPITAL_DAY, "금요일", family, engine);
    // Compared as a set because the order of the draw is not part of the promise.
    EXPECT_EQ(std::set<std::string>(wrong.begin(), wrong.end()),
              (std::set<std::string>{"토요일", "일요일"}));
}

TEST(FamilyTrim, DropsSpacesOfEveryKindAtBothEnds) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // The wide space U+3000 and the no-break space U+00A0 take several bytes in UTF-8, so trimming
    // has to go by whole characters. Spaces inside the text stay, and a text of spaces alone
    // becomes empty.
    const Case cases[] = {
        {"  약  ", "약"},
        {"\t아침 아홉 시\n", "아침 아홉 시"},
        {"\u3000하윤\u3000", "하윤"},
        {"\u00a0안경 \u00a0", "안경"},
        {"가 나", "가 나"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_text(c.text), c.trimmed) << c.text;
    }
}

// Every bad entry and the message the caregiver reads for it.
TEST(FamilyChecks, EachBadEntryGetsItsMessage) {
    struct Case {
        const char* what;
        FamilyFact fact;
        FactField field;
        // The place within the wrong answers, counted from 0; it is 0 for the other fields. With
        // only two wrong answers it is 2, the place of the one that is absent.
        int index;
        const char* message;
    };
    auto with = [](auto change) {
        FamilyFact fact = medicine();
        change(fact);
        return fact;
    };
    // Outer spaces go before anything else is judged: a question of one tab is empty, while a tab
    // inside an answer is a forbidden character. Of two equal options the later one is named, so a
    // third wrong answer that repeats the first gets index 2, and a wrong answer equal to the
    // answer is named in its own place. The broken bytes ED A0 80 would encode a surrogate, which
    // UTF-8 does not allow.
    const Case cases[] = {
        {"empty sentence", with([](FamilyFact& f) { f.fact = ""; }), FactField::FACT, 0,
         "외워 둘 문장을 적어 주세요."},
        {"sentence of spaces", with([](FamilyFact& f) { f.fact = " \u3000 "; }), FactField::FACT, 0,
         "외워 둘 문장을 적어 주세요."},
        {"empty question", with([](FamilyFact& f) { f.question = "\t"; }), FactField::QUESTION, 0,
         "물어볼 질문을 적어 주세요."},
        {"empty answer", with([](FamilyFact& f) { f.answer = ""; }), FactField::ANSWER, 0,
         "정답을 적어 주세요."},
        {"empty third wrong answer", with([](FamilyFact& f) { f.wrong[2] = "  "; }),
         FactField::WRONG, 2, "틀린 답 세 개를 모두 적어 주세요."},
        {"two wrong answers", with([](FamilyFact& f) { f.wrong.pop_back(); }), FactField::WRONG, 2,
         "틀린 답은 꼭 세 개여야 합니다."},
        {"line break in the sentence",
         with([](FamilyFact& f) { f.fact = "약은 아침\n아홉 시에 드세요."; }), FactField::FACT, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"tab in the answer", with([](FamilyFact& f) { f.answer = "아침\t아홉 시"; }),
         FactField::ANSWER, 0, "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"zero-width space in a wrong answer",
         with([](FamilyFact& f) { f.wrong[0] = "점심\u200b열두 시"; }), FactField::WRONG, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"direction override in the question",
         with([](FamilyFact& f) { f.question = "약은\u202e 몇 시에?"; }), FactField::QUESTION, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"C1 control in the answer", with([](FamilyFact& f) { f.answer = "아침\u0085시"; }),
         FactField::ANSWER, 0, "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        // Three options that would look the same: a Hangul filler, a soft
        // hyphen, a word joiner; and the other kinds no screen shows.
        {"Hangul filler in a wrong answer",
         with([](FamilyFact& f) { f.wrong[1] = "아침 아홉 시\u3164"; }), FactField::WRONG, 1,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"soft hyphen in a wrong answer",
         with([](FamilyFact& f) { f.wrong[2] = "아침 아홉\u00ad 시"; }), FactField::WRONG, 2,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"Hangul choseong filler in the answer",
         with([](FamilyFact& f) { f.answer = "\u115f아침 아홉 시"; }), FactField::ANSWER, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"variation selector in the sentence",
         with([](FamilyFact& f) { f.fact = "약은 아침\ufe0f 아홉 시에 드세요."; }), FactField::FACT,
         0, "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"zero-width joiner in the question",
         with([](FamilyFact& f) { f.question = "약은\u200d 몇 시에?"; }), FactField::QUESTION, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"a tag character in the answer",
         with([](FamilyFact& f) { f.answer = "아침 아홉 시\U000E0041"; }), FactField::ANSWER, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"an Arabic number sign in the answer",
         with([](FamilyFact& f) { f.answer = "\u0600아침"; }), FactField::ANSWER, 0,
         "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
        {"broken UTF-8 in the sentence",
         with([](FamilyFact& f) { f.fact = std::string("약은 \xed\xa0\x80 시"); }), FactField::FACT,
         0, "글자가 깨져 있습니다. 다시 적어 주세요."},
        {"a wrong answer equal to the answer",
         with([](FamilyFact& f) { f.wrong[1] = "아침 아홉 시"; }), FactField::WRONG, 1,
         "정답과 틀린 답 세 개는 모두 서로 달라야 합니다."},
        {"equal after trimming", with([](FamilyFact& f) { f.wrong[2] = " 점심 열두 시 "; }),
         FactField::WRONG, 2, "정답과 틀린 답 세 개는 모두 서로 달라야 합니다."},
    };
    const LanguageManager language;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FactProblem> problems = check_fact_text(c.fact);
        // One fault must give one problem, not several messages for the same text. The assertion
        // also guards the reads of problems[0] below.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].field, c.field);
        EXPECT_EQ(problems[0].index, c.index);
        EXPECT_EQ(language.get_text(problems[0].message_key), c.message);
    }
}

TEST(FamilyChecks, AGoodFactPassesAndEveryEmptyFieldIsNamed) {
    EXPECT_TRUE(check_fact_text(medicine()).empty());
    for (const FactEntry& built_in : FACTS) {
        EXPECT_TRUE(check_fact_text({built_in.fact, built_in.question, built_in.answer,
                                     built_in.wrong, FactKind::FREE})
                        .empty())
            << built_in.fact;
    }
    // All four options are empty and so equal to each other, but each is reported only as empty
    // and not also as a repeat. The problems follow the order of the fields, with the wrong
    // answers by index.
    const FamilyFact blank{"", "", "", {"", "", ""}, FactKind::FREE};
    const std::vector<FactProblem> expected = {
        {FactField::FACT, 0, "family_empty_fact"},
        {FactField::QUESTION, 0, "family_empty_question"},
        {FactField::ANSWER, 0, "family_empty_answer"},
        {FactField::WRONG, 0, "family_empty_wrong"},
        {FactField::WRONG, 1, "family_empty_wrong"},
        {FactField::WRONG, 2, "family_empty_wrong"},
    };
    EXPECT_EQ(check_fact_text(blank), expected);
}

TEST(FamilyChecks, ANinthFactIsRefused) {
    std::vector<FamilyFact> family;
    const LanguageManager language;
    for (std::size_t n = 0; n < MAX_FAMILY_FACTS; ++n) {
        // check_room is asked before a fact is added: it agrees while the list is shorter than
        // MAX_FAMILY_FACTS and refuses once it has reached it. It looks at the number alone, so
        // the same fact may be repeated here.
        EXPECT_FALSE(check_room(family).has_value()) << n;
        family.push_back(medicine());
    }
    const std::optional<FactProblem> full = check_room(family);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->field, FactField::LIST);
    // The limit is written out as a word in the message, so a change to MAX_FAMILY_FACTS needs a
    // change to this text as well.
    EXPECT_EQ(language.get_text(full->message_key), "가족 이야기는 여덟 개까지 넣을 수 있습니다.");
}

// The question as the player reads it: the spaces at its ends and the size
// of each gap make no other question.
TEST(FamilyChecks, QuestionsFoldTheirSpaces) {
    struct Case {
        std::string question;
        std::string folded;
    };
    // Any run of spaces, tabs or wide spaces becomes one plain space. A question written with no
    // spaces stays different from one with them, because folding never removes a gap between words
    // entirely.
    const Case cases[] = {
        {"약은 몇 시에?", "약은 몇 시에?"},      {"  약은 몇 시에?\t", "약은 몇 시에?"},
        {"약은   몇\t\t시에?", "약은 몇 시에?"}, {"약은\u3000\u00a0몇 시에?", "약은 몇 시에?"},
        {"약은몇시에?", "약은몇시에?"},          {" \u3000 ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folded_question(c.question), c.folded) << c.question;

    FamilyFact again = medicine();
    // The doubled spaces and the one at the end fold away, leaving exactly the question of
    // medicine().
    again.question = "약은  몇 시에 드시기로  했나요? ";
    const std::vector<FamilyFact> family = {medicine(), medicine()};
    // The last argument is the index of the fact being replaced; std::nullopt means a new fact,
    // which is compared with the whole family.
    const std::optional<FactProblem> same = check_question_unique(again, family, std::nullopt);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, (FactProblem{FactField::QUESTION, 0, "family_same_question"}));
    // Still the same as the fact it does not replace.
    EXPECT_TRUE(check_question_unique(again, family, 0).has_value());
    // A fact under edit is not compared with its own old version, or saving it with its question
    // unchanged would be refused.
    EXPECT_FALSE(check_question_unique(again, {medicine()}, 0).has_value());
    // The index is that of the second of the two equal questions, the repeat, and not that of the
    // first.
    EXPECT_EQ(first_repeated_question(family), 1u);
    EXPECT_FALSE(first_repeated_question({medicine()}).has_value());
}

TEST(FamilyFacts, BecomeTheGeneratorsTable) {
    // The texts pass into the table unchanged and the wrong answers keep their order, so
    // to_fact_table neither trims nor shuffles this fact.
    const std::vector<FactEntry> table = to_fact_table({medicine()});
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].fact, "약은 아침 아홉 시에 드세요.");
    EXPECT_EQ(table[0].question, "약은 몇 시에 드시기로 했나요?");
    EXPECT_EQ(table[0].answer, "아침 아홉 시");
    EXPECT_EQ(table[0].wrong,
              (std::vector<std::string>{"점심 열두 시", "저녁 일곱 시", "밤 열 시"}));
}

}  // namespace
}  // namespace hwirodam
