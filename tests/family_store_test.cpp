// The family's facts file on a real disk: written whole and read back,
// damaged files set aside and never written over, a newer format left alone, export and import in
// one format, erasing, and the caregiver's number kept as a salted hash.
#include "family/family_store.h"
#include "family/caregiver_area.h"
#include "language.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The template writes the sentence and the question, and the three wrong answers are set by hand.
// Each call builds an equal value, so the tests can compare what a store holds with a fresh
// medicine().
FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// Medicine facts that ask apart: the subject is in the question.
FamilyFact medicine_of(const std::string& subject) {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, subject, "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// Eight subjects, as many as MAX_FAMILY_FACTS allows, and all different, because the store refuses
// a second fact that asks the same question. A change of the limit needs a change of this list.
const char* const MEDICINES[] = {"약",     "혈압약", "당뇨약", "감기약",
                                 "위장약", "안약",   "수면제", "비타민"};

// Asks something other than medicine() does, so the two fit in one store side by side.
FamilyFact grandchild() {
    FamilyFact fact = fill_template(FactKind::PERSON_NAME, "손녀", "하윤");
    fact.wrong = {"서연", "지우", "수아"};
    return fact;
}

// The result of make_pin is dereferenced unchecked, so digits must be exactly four ASCII digits:
// for anything else make_pin returns nothing. The fixed seed makes the numbers drawn from the
// engine the same on each run.
CaregiverPin pin_for(const char* digits, unsigned seed = 1) {
    std::mt19937_64 engine(seed);
    return *make_pin(digits, engine);
}

// A fresh LanguageManager answers in its starting language, which the tests expect to be Korean.
// Comparing the text and not just the key also shows that the key has an entry there.
std::string text_of(const std::string& key) { return LanguageManager().get_text(key); }

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives the names in no set order, so they are sorted before being compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A valid file's text with one fact's JSON in place of the medicine's.
std::string file_with_fact(const std::string& fact_json, int version = 1) {
    // Several facts can go in as one string with commas between them, since the text lands inside
    // the list's brackets. The last character is the object's closing brace, so a further member
    // can be inserted just before it.
    return R"({"format": "hwirodam-family-facts", "version": )" + std::to_string(version) +
           R"(, "facts": [)" + fact_json + "]}";
}

// good_fact_about() finds the question by its exact spelling here, including the single space
// after the colon, so the two have to change together.
const std::string GOOD_FACT =
    R"({"kind": "medicine_time", "fact": "약은 아침 아홉 시에 드세요.",)"
    R"( "question": "약은 몇 시에 드시기로 했나요?", "answer": "아침 아홉 시",)"
    R"( "wrong": ["점심 열두 시", "저녁 일곱 시", "밤 열 시"]})";

// GOOD_FACT asked of another medicine, so no two facts share a question.
std::string good_fact_about(const std::string& which) {
    std::string fact = GOOD_FACT;
    const std::string question = "\"question\": \"약은";
    // The find has to succeed: with npos as the position, std::string::replace throws
    // std::out_of_range. For "저녁" the question then begins "저녁 약은 몇 시에". The fact's sentence also
    // starts with "약은" but stays as it was, because the search text includes the key.
    fact.replace(fact.find(question), question.size(), "\"question\": \"" + which + " 약은");
    return fact;
}

// One fact over the limit of eight, each with its own question, so that their number is the one
// thing wrong with them.
std::string nine_facts() {
    const char* which[] = {"첫째",   "둘째",   "셋째",   "넷째",  "다섯째",
                           "여섯째", "일곱째", "여덟째", "아홉째"};
    std::string facts = good_fact_about(which[0]);
    for (int i = 1; i < 9; ++i) facts += ", " + good_fact_about(which[i]);
    return facts;
}

TEST(FamilyStore, WhatIsStoredReadsBack) {
    TempDir dir;
    // The per-user folder does not exist yet, so the first successful write has to make it.
    // Loading before that finds no file, which counts as an empty record and not as damage, so
    // there is no notice.
    const fs::path file = dir.path() / "per-user" / "family_facts.json";
    FamilyStore store(file);
    store.load();
    EXPECT_TRUE(store.record().facts.empty());
    EXPECT_FALSE(store.notice_key().has_value());

    // Spaces around the fields are not kept.
    FamilyFact spaced = grandchild();
    spaced.answer = " 하윤 ";
    // The methods that change the store return an optional message key: empty when the change is
    // stored, filled when it is refused. That is why success reads as EXPECT_FALSE in these tests.
    EXPECT_FALSE(store.add_fact(medicine()));
    EXPECT_FALSE(store.add_fact(spaced));
    EXPECT_FALSE(store.set_pin(pin_for("2580")));
    // Nothing but the file itself is left in its folder.
    EXPECT_EQ(files_in(file.parent_path()), std::vector<std::string>{"family_facts.json"});

    // A second store on the same path shares no memory with the first, so what it returns must
    // have come from the disk.
    FamilyStore again(file);
    again.load();
    EXPECT_FALSE(again.notice_key().has_value());
    ASSERT_EQ(again.record().facts.size(), 2u);
    EXPECT_EQ(again.record().facts[0], medicine());
    EXPECT_EQ(again.record().facts[1], grandchild());
    ASSERT_TRUE(again.record().pin.has_value());
    EXPECT_TRUE(pin_matches(*again.record().pin, "2580"));
    // The Korean is written as it is, readable in any editor.
    EXPECT_NE(read_file(file).find("약은 아침 아홉 시에 드세요."), std::string::npos);
}

TEST(FamilyStore, ADamagedFileIsSetAsideAndNeverWrittenOver) {
    struct Case {
        const char* what;
        std::string text;
    };
    // These faults lie in the shape of the file: its syntax, its format name or version, or a
    // member that is missing, of the wrong type or outside its known values. One of them condemns
    // the whole file, whereas a well-shaped fact with unfit content is dropped alone, as the next
    // test shows. The last case inserts the byte 0xff, which UTF-8 never uses, at position 50,
    // just before the "facts" key, and takes nothing out.
    const Case cases[] = {
        {"not JSON", "{\"format\": \"hwirodam-family-facts\", \"version\": 1, \"facts\": ["},
        {"empty", ""},
        {"a list", "[]"},
        {"another format", R"({"format": "notes", "version": 1, "facts": []})"},
        {"version as text", R"({"format": "hwirodam-family-facts", "version": "1", "facts": []})"},
        {"version zero", file_with_fact(GOOD_FACT, 0)},
        {"facts not a list", R"({"format": "hwirodam-family-facts", "version": 1, "facts": {}})"},
        {"a fact without its answer",
         file_with_fact(R"({"kind": "free", "fact": "가", "question": "나", "wrong": []})")},
        {"an unknown kind",
         file_with_fact(R"({"kind": "recipe", "fact": "가", "question": "나", "answer": "다",)"
                        R"( "wrong": ["라", "마", "바"]})")},
        {"a wrong answer that is a number",
         file_with_fact(R"({"kind": "free", "fact": "가", "question": "나", "answer": "다",)"
                        R"( "wrong": ["라", 2, "바"]})")},
        {"a caregiver number that is not a hash",
         R"({"format": "hwirodam-family-facts", "version": 1, "facts": [],)"
         R"( "caregiver": {"salt": "00", "hash": "1234"}})"},
        {"broken UTF-8", file_with_fact(GOOD_FACT).replace(50, 0, "\xff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so no earlier damaged file holds the first free name and
        // that name can be expected exactly.
        TempDir dir;
        const fs::path file = dir.path() / "family_facts.json";
        write_file(file, c.text);
        FamilyStore store(file);
        store.load();
        EXPECT_TRUE(store.record().facts.empty());
        ASSERT_TRUE(store.notice_key().has_value());
        EXPECT_EQ(text_of(*store.notice_key()),
                  "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다. 이야기를 다시 넣어 주세요.");
        ASSERT_TRUE(store.set_aside().has_value());
        EXPECT_EQ(store.set_aside()->filename(), "family_facts.json.damaged");
        // The bytes must match the original exactly. The check after this one shows that the file
        // was moved and not copied, which leaves its name free for a new file.
        EXPECT_EQ(read_file(*store.set_aside()), c.text);
        EXPECT_FALSE(fs::exists(file));

        // A new start: the next fact makes a new file, the damaged one stays.
        EXPECT_FALSE(store.add_fact(medicine()));
        EXPECT_EQ(read_file(*store.set_aside()), c.text);
        FamilyStore again(file);
        again.load();
        EXPECT_EQ(again.record().facts, std::vector<FamilyFact>{medicine()});
    }
}

// A fact that fails the checks goes aside alone, with its message; the
// facts that pass and the caregiver's number stay, and the whole file is
// kept beside for whoever wants to mend it.
TEST(FamilyStore, AFactThatFailsTheChecksIsSetAsideAloneAndTheRestStays) {
    const CaregiverPin pin = pin_for("2580");
    // Starts with a comma and ends with the outer object's closing brace, so it has to follow the
    // bracket that closes the facts list.
    const std::string caregiver =
        R"(, "caregiver": {"salt": ")" + pin.salt + R"(", "hash": ")" + pin.hash + R"("}})";
    // The right shape with unfit content: the first wrong answer, "다", is also the answer.
    const std::string same_answers =
        R"({"kind": "free", "fact": "가", "question": "나", "answer": "다",)"
        R"( "wrong": ["다", "마", "바"]})";
    struct Case {
        const char* what;
        std::string facts;
        size_t kept;
        size_t refused;
        std::string message;
    };
    // Three facts with one bad among them leave 2 kept and 1 refused; nine good ones leave 8 and
    // 1. The message gives the number refused and then the reason.
    const Case cases[] = {
        {"one of three fails", GOOD_FACT + ", " + same_answers + ", " + good_fact_about("저녁"), 2,
         1,
         "가족 이야기 1개에 고칠 것이 있어 따로 두었습니다: 정답과 틀린 답 세 개는 모두 서로 "
         "달라야 합니다."},
        {"nine facts", nine_facts(), 8, 1,
         "가족 이야기 1개에 고칠 것이 있어 따로 두었습니다: 가족 이야기는 여덟 개까지 넣을 수 "
         "있습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "family_facts.json";
        const std::string text = R"({"format": "hwirodam-family-facts", "version": 1, "facts": [)" +
                                 c.facts + "]" + caregiver;
        write_file(file, text);
        FamilyStore store(file);
        store.load();
        EXPECT_EQ(store.record().facts.size(), c.kept);
        ASSERT_EQ(store.refused().size(), c.refused);
        ASSERT_TRUE(store.record().pin.has_value());
        EXPECT_TRUE(pin_matches(*store.record().pin, "2580"));
        // A partial read does not lock the store, as a file of a newer format does.
        EXPECT_TRUE(store.writable());
        ASSERT_TRUE(store.set_aside().has_value());
        EXPECT_EQ(read_file(*store.set_aside()), text) << "the whole file, kept beside";
        EXPECT_EQ(family_notice_text(store, LanguageManager(), false), c.message);
        // What stays is stored: the next start finds it whole, nothing refused.
        FamilyStore again(file);
        again.load();
        // No method that changes the store was called, so load() itself must have stored the
        // reduced record after keeping the full text beside it. Otherwise the same notice would
        // come back at the next start.
        EXPECT_EQ(again.record(), store.record());
        EXPECT_FALSE(again.notice_key().has_value());
    }
}

// The caregiver's number survives a file damaged past reading, as long as
// its salt and hash can still be found in it.
TEST(FamilyStore, TheNumberOfADamagedFileIsKept) {
    const CaregiverPin pin = pin_for("1357");
    const std::string whole = R"({"format": "hwirodam-family-facts", "version": 1, "facts": [)" +
                              GOOD_FACT + R"(], "caregiver": {"salt": ")" + pin.salt +
                              R"(", "hash": ")" + pin.hash + R"("}})";
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    // The first case swaps the 13 characters of "medicine_time" for an unknown kind and leaves the
    // caregiver member whole. Dropping 2 characters takes just the closing braces, so the hash is
    // complete though the JSON is broken. Dropping 20 takes the braces, the quote and 17 of the
    // hash's 64 digits, and a partial hash is not kept. The first 40 characters of the last text
    // end inside the word "version".
    const Case cases[] = {
        {"a fact of an unknown kind beside it",
         std::string(whole).replace(whole.find("medicine_time"), 13, "recipe"), true},
        {"cut short after the hash", whole.substr(0, whole.size() - 2), true},
        {"cut short in the hash", whole.substr(0, whole.size() - 20), false},
        {"no number at all", file_with_fact(GOOD_FACT).substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "family_facts.json";
        write_file(file, c.text);
        FamilyStore store(file);
        store.load();
        EXPECT_TRUE(store.record().facts.empty());
        ASSERT_TRUE(store.set_aside().has_value());
        EXPECT_EQ(read_file(*store.set_aside()), c.text);
        EXPECT_EQ(store.record().pin.has_value(), c.kept);
        // Reads what load() left at the original path: a rescued number has to be on disk already,
        // without waiting for the next fact to be added.
        FamilyStore again(file);
        again.load();
        ASSERT_EQ(again.record().pin.has_value(), c.kept) << "stored apart from the facts";
        if (c.kept) {
            EXPECT_TRUE(pin_matches(*again.record().pin, "1357"));
        }
    }
}

TEST(FamilyStore, ASecondDamagedFileTakesTheNextFreeName) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    // The path is the same in each round, which works because the round before moved its file
    // away. The first name carries no number, the second ends in -2 and the third in -3, and
    // earlier files keep their content.
    for (const char* text : {"first damage", "second damage", "third damage"}) {
        write_file(file, text);
        FamilyStore store(file);
        store.load();
        ASSERT_TRUE(store.set_aside().has_value());
    }
    EXPECT_EQ(read_file(dir.path() / "family_facts.json.damaged"), "first damage");
    EXPECT_EQ(read_file(dir.path() / "family_facts.json.damaged-2"), "second damage");
    EXPECT_EQ(read_file(dir.path() / "family_facts.json.damaged-3"), "third damage");
}

TEST(FamilyStore, AFileOfANewerFormatIsLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    // A newer version may have changed everything but its name and version.
    const std::string newer = R"({"format": "hwirodam-family-facts", "version": )" +
                              std::to_string(FAMILY_FORMAT_VERSION + 1) +
                              R"(, "people": {"손녀": "하윤"}})";
    // The text has no facts list, so a reader that checked the members before the version could
    // take it for a damaged file and move it away.
    write_file(file, newer);
    FamilyStore store(file);
    store.load();
    EXPECT_TRUE(store.record().facts.empty());
    ASSERT_TRUE(store.notice_key().has_value());
    EXPECT_EQ(text_of(*store.notice_key()),
              "새 판 휘로담이 만든 가족 이야기 파일이라 열 수 "
              "없습니다. 휘로담을 새 판으로 바꿔 주세요.");
    EXPECT_FALSE(store.set_aside().has_value());
    EXPECT_FALSE(store.writable());
    EXPECT_EQ(store.add_fact(medicine()), "family_file_newer");
    // Even erasing is refused, since it too would replace content that this version cannot read.
    EXPECT_EQ(store.erase_all(), "family_file_newer");
    EXPECT_EQ(read_file(file), newer);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"family_facts.json"});
}

TEST(FamilyStore, AFailedWriteChangesNothing) {
    TempDir dir;
    // The folder cannot be made: a file stands where it would go.
    write_file(dir.path() / "blocked", "");
    // The path runs through "blocked", a regular file, so neither the folder nor the file in it
    // can be created.
    FamilyStore store(dir.path() / "blocked" / "family_facts.json");
    store.load();
    EXPECT_EQ(store.add_fact(medicine()), "family_save_failed");
    // The fact is not held in memory either, so the record shows no more than what was stored.
    EXPECT_TRUE(store.record().facts.empty());
    EXPECT_EQ(text_of("family_save_failed"), "저장하지 못했습니다. 다시 해 보세요.");
}

TEST(FamilyStore, ANinthFactAndABadFactAreRefusedAndNotStored) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    FamilyStore store(file);
    store.load();
    FamilyFact bad = medicine();
    // The answer now stands among the wrong answers too, which would give the player two right
    // choices.
    bad.wrong[0] = bad.answer;
    EXPECT_EQ(store.add_fact(bad), "family_same_answers");
    // The refusal comes before any write, so not even an empty file is made.
    EXPECT_FALSE(fs::exists(file));
    // ASSERT stops at the first failure, because the limit can be tested only once the store is
    // exactly full.
    for (const char* subject : MEDICINES) ASSERT_FALSE(store.add_fact(medicine_of(subject)));
    const std::string before = read_file(file);
    EXPECT_EQ(store.add_fact(grandchild()), "family_too_many");
    EXPECT_EQ(store.record().facts.size(), MAX_FAMILY_FACTS);
    EXPECT_EQ(read_file(file), before);
}

TEST(FamilyStore, ChangingRemovingAndErasing) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    FamilyStore store(file);
    store.load();
    ASSERT_FALSE(store.add_fact(medicine()));
    ASSERT_FALSE(store.add_fact(medicine_of("혈압약")));
    ASSERT_FALSE(store.set_pin(pin_for("1357")));
    EXPECT_FALSE(store.replace_fact(1, grandchild()));
    // Positions count from 0, so with two facts 2 is the first one past the end. The call answers
    // with a key and changes nothing.
    EXPECT_EQ(store.replace_fact(2, grandchild()), "family_save_failed");
    // The position is valid here, so the refusal comes from the content: a changed fact passes the
    // same kind of check as a new one.
    EXPECT_EQ(store.replace_fact(0, FamilyFact{}), "family_empty_fact");
    EXPECT_EQ(store.record().facts, (std::vector<FamilyFact>{medicine(), grandchild()}));
    EXPECT_FALSE(store.remove_fact(0));
    EXPECT_EQ(store.record().facts, std::vector<FamilyFact>{grandchild()});

    // Reads the file afresh at each call and returns a copy of the record, since the store it came
    // from ends with the call.
    auto reloaded = [&] {
        FamilyStore again(file);
        again.load();
        return again.record();
    };
    EXPECT_EQ(reloaded().facts, std::vector<FamilyFact>{grandchild()});
    // "모두 지우기" takes the facts and keeps the number.
    EXPECT_FALSE(store.erase_facts());
    EXPECT_TRUE(reloaded().facts.empty());
    ASSERT_TRUE(reloaded().pin.has_value());
    // The returned record is a temporary that lives until the end of the full expression, long
    // enough for pin_matches to read the number.
    EXPECT_TRUE(pin_matches(*reloaded().pin, "1357"));
    // A forgotten number takes both.
    ASSERT_FALSE(store.add_fact(medicine()));
    EXPECT_FALSE(store.erase_all());
    EXPECT_EQ(reloaded(), FamilyRecord{});
}

// A second fact asking what another asks, as the player would read it, is
// refused with its message, stored nowhere; changing a fact in its own place
// is no repeat.
TEST(FamilyStore, ASecondFactWithTheSameQuestionIsRefused) {
    struct Case {
        const char* what;
        std::string question;
        bool refused;
    };
    const std::string asked = medicine().question;
    // Spaces at the ends do not count and a run of white space inside counts as one space, the
    // ideographic space U+3000 included. A space missing altogether still makes another question:
    // "몇시에" and "몇 시에" differ.
    const Case cases[] = {
        {"the same question", asked, true},
        {"spaces around it", "  " + asked + "\t", true},
        {"spaces doubled inside", "약은  몇 시에   드시기로 했나요?", true},
        {"an ideographic space inside", "약은\u3000몇 시에 드시기로 했나요?", true},
        {"another word", "혈압약은 몇 시에 드시기로 했나요?", false},
        {"a space taken away", "약은 몇시에 드시기로 했나요?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "family_facts.json";
        FamilyStore store(file);
        store.load();
        ASSERT_FALSE(store.add_fact(medicine()));
        ASSERT_FALSE(store.add_fact(grandchild()));
        const std::string before = read_file(file);
        // The answers stay the same as the first fact's, and the accepted cases show that this
        // alone is no repeat.
        FamilyFact second = medicine();
        second.fact = "다른 문장입니다.";
        second.question = c.question;
        const std::optional<std::string> added = store.add_fact(second);
        if (c.refused) {
            ASSERT_TRUE(added.has_value());
            EXPECT_EQ(text_of(*added),
                      "같은 질문으로 묻는 이야기가 이미 있습니다. 질문을 다르게 적어 주세요.");
            // The grandchild's place takes the same question no better than a new fact.
            EXPECT_EQ(store.replace_fact(1, second), added);
            EXPECT_EQ(read_file(file), before);
            EXPECT_EQ(store.record().facts, (std::vector<FamilyFact>{medicine(), grandchild()}));
        } else {
            EXPECT_FALSE(added.has_value());
            // Now the third fact asks it, and the grandchild's place may not.
            EXPECT_EQ(store.replace_fact(1, second), "family_same_question");
        }
        // A fact keeps its own question when it is changed in its own place.
        FamilyFact same_place = store.record().facts[0];
        same_place.answer = "저녁 여덟 시";
        same_place.fact = "약은 저녁 여덟 시에 드세요.";
        EXPECT_FALSE(store.replace_fact(0, same_place));
    }
}

// The game a press on the start screen begins is this device's own, kept
// beside the number: read from the file, never exported, kept by an import;
// a value no version writes makes the file one to set aside.
TEST(FamilyStore, TheGameToStartIsKeptWithTheNumber) {
    struct Case {
        const char* what;
        std::string member;
        FamilyReadStatus status;
        bool family_first;
    };
    // Leaving the member out and naming the built-in game read the same. An unknown name is not
    // passed over as a default but makes the whole text NOT_FAMILY, and the record then holds
    // false.
    const Case cases[] = {
        {"none: the built-in game", "", FamilyReadStatus::OK, false},
        {"the family's game", R"(, "start_game": "family")", FamilyReadStatus::OK, true},
        {"the built-in game", R"(, "start_game": "built_in")", FamilyReadStatus::OK, false},
        {"a game no version names", R"(, "start_game": "chess")", FamilyReadStatus::NOT_FAMILY,
         false},
        {"not a name", R"(, "start_game": true)", FamilyReadStatus::NOT_FAMILY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = file_with_fact(GOOD_FACT);
        // Goes in before the closing brace. Each member that is not empty brings its own leading
        // comma, and the empty one leaves the text as it was.
        text.insert(text.size() - 1, c.member);
        const FamilyRead read = family_from_json(text);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.record.family_first, c.family_first);
    }

    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    FamilyStore store(file);
    store.load();
    ASSERT_FALSE(store.add_fact(medicine()));
    const std::string before = read_file(file);
    EXPECT_EQ(before.find("start_game"), std::string::npos) << "nothing written unless chosen";
    ASSERT_FALSE(store.set_family_first(true));
    EXPECT_NE(read_file(file).find(R"("start_game": "family")"), std::string::npos);
    EXPECT_EQ(store.export_text().find("start_game"), std::string::npos);
    // The imported text has no start_game, which read on its own means the built-in game, so the
    // choice made above has to be carried over from the store's own record.
    ASSERT_FALSE(store.import_text(file_with_fact(GOOD_FACT)));
    FamilyStore again(file);
    again.load();
    EXPECT_TRUE(again.record().family_first) << "an import keeps this device's choice";
    ASSERT_FALSE(store.set_family_first(false));
    FamilyStore after(file);
    after.load();
    EXPECT_FALSE(after.record().family_first);
}

TEST(FamilyTransfer, ExportCarriesTheFactsAloneAndImportsElsewhere) {
    TempDir dir;
    FamilyStore tablet(dir.path() / "tablet" / "family_facts.json");
    tablet.load();
    ASSERT_FALSE(tablet.add_fact(medicine()));
    ASSERT_FALSE(tablet.add_fact(grandchild()));
    ASSERT_FALSE(tablet.set_pin(pin_for("1111")));
    const std::string exported = tablet.export_text();
    EXPECT_EQ(exported.find("caregiver"), std::string::npos);
    // The hash's own characters must be absent as well as the member's name, so the number cannot
    // travel under another name.
    EXPECT_EQ(exported.find(tablet.record().pin->hash), std::string::npos);

    const fs::path moved = dir.path() / "moved.json";
    write_file(moved, exported);
    EXPECT_EQ(family_from_json(read_file(moved)).record,
              (FamilyRecord{tablet.record().facts, std::nullopt}));

    FamilyStore pc(dir.path() / "pc" / "family_facts.json");
    pc.load();
    // Both the digits and the seed differ from the tablet's, so a number taken over by the import
    // would show.
    ASSERT_FALSE(pc.set_pin(pin_for("2222", 2)));
    FamilyFact earlier = medicine();
    earlier.answer = "저녁 여덟 시";
    // Asks the same question as a fact about to come in, but with another answer. Adding the
    // imported facts to the old ones would make a repeat; replacing the list does not.
    ASSERT_FALSE(pc.add_fact(earlier));
    // The moved facts take the place of the PC's own.
    EXPECT_FALSE(pc.import_text(read_file(moved)));
    EXPECT_EQ(pc.record().facts, tablet.record().facts);
    // The PC keeps its own number.
    EXPECT_TRUE(pin_matches(*pc.record().pin, "2222"));
    FamilyStore pc_again(pc.file());
    pc_again.load();
    EXPECT_EQ(pc_again.record().facts, tablet.record().facts);

    // And back: the PC's export is the tablet's facts again.
    FamilyStore tablet_again(dir.path() / "tablet2" / "family_facts.json");
    tablet_again.load();
    EXPECT_FALSE(tablet_again.import_text(pc.export_text()));
    EXPECT_EQ(tablet_again.record().facts, tablet.record().facts);
}

TEST(FamilyTransfer, ABadImportIsRefusedWithItsMessage) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // An import is all or nothing: nine facts bring in none, where a start with such a file keeps
    // eight. The newer case writes version 3, so FAMILY_FORMAT_VERSION has to stay below that. The
    // answer " " counts as empty once its spaces are trimmed. In the last case \n is a JSON escape
    // inside a raw string, so the text parses and the line break appears only in the decoded
    // sentence.
    const Case cases[] = {
        {"not JSON", "이것은 메모입니다", "휘로담 가족 이야기 파일이 아니거나 손상된 파일입니다."},
        {"another program's JSON", R"({"name": "하윤"})",
         "휘로담 가족 이야기 파일이 아니거나 손상된 파일입니다."},
        {"a newer format", file_with_fact(GOOD_FACT, 3),
         "새 판 휘로담이 만든 파일이라 가져올 수 없습니다. 휘로담을 새 판으로 바꿔 주세요."},
        {"nine facts", file_with_fact(nine_facts()),
         "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다."},
        {"an empty answer",
         file_with_fact(R"({"kind": "free", "fact": "가", "question": "나", "answer": " ",)"
                        R"( "wrong": ["라", "마", "바"]})"),
         "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다."},
        {"two facts asking the same", file_with_fact(GOOD_FACT + ", " + GOOD_FACT),
         "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다."},
        {"a line break in a sentence",
         file_with_fact(R"({"kind": "free", "fact": "가\n나", "question": "나", "answer": "다",)"
                        R"( "wrong": ["라", "마", "바"]})"),
         "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "family_facts.json";
        FamilyStore store(file);
        store.load();
        // The store starts with a fact, so a refused import that cleared or replaced it would be
        // seen.
        ASSERT_FALSE(store.add_fact(grandchild()));
        const std::string before = read_file(file);
        const std::optional<std::string> refused = store.import_text(c.text);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(text_of(*refused), c.message);
        EXPECT_EQ(store.record().facts, std::vector<FamilyFact>{grandchild()});
        EXPECT_EQ(read_file(file), before);
    }
}

TEST(FamilyTransfer, TheScreensChecksApplyToImportsAndEntries) {
    // What the presentation floor measures comes in as a checker.
    const FactChecker too_wide = [](const FamilyFact& fact) {
        std::vector<FactProblem> problems;
        if (fact.answer == "아주 긴 답")
            problems.push_back({FactField::ANSWER, 0, "family_option_too_long"});
        return problems;
    };
    TempDir dir;
    FamilyStore store(dir.path() / "family_facts.json", too_wide);
    store.load();
    FamilyFact wide = medicine();
    wide.answer = "아주 긴 답";
    // Adding a fact gives back the checker's own key, while an import that fails the same check
    // gives one general key.
    EXPECT_EQ(store.add_fact(wide), "family_option_too_long");
    // Put together by hand, because the store refuses this fact and so could not export it.
    FamilyRecord record{{wide}, std::nullopt};
    EXPECT_EQ(store.import_text(family_to_json(record, false)), "family_import_invalid");
    const FamilyRead read = family_from_json(family_to_json(record, false), too_wide);
    EXPECT_EQ(read.status, FamilyReadStatus::INVALID);
    // Reading directly tells which fact failed, counted from 0, and why; import_text reduces this
    // to its general key.
    EXPECT_EQ(read.fact_index, 0);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].message_key, "family_option_too_long");
    EXPECT_TRUE(store.record().facts.empty());
}

TEST(CaregiverPin, Sha256MatchesThePublishedVectors) {
    // The lengths matter. Empty input is padding alone, and 3 bytes fit with their padding in one
    // 64-byte block. 56 bytes leave 8 free where at least 9 are needed, so they spill into a
    // second block. 1000000 bytes fill 15625 blocks exactly, and the padding gets a block to
    // itself.
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(CaregiverPin, OnlyItsOwnFourDigitsMatch) {
    std::mt19937_64 engine(9);
    const std::optional<CaregiverPin> pin = make_pin("0427", engine);
    ASSERT_TRUE(pin.has_value());
    EXPECT_TRUE(is_well_formed_pin(*pin));
    // The salt goes first, in the text form it is stored in, and the digits follow. With another
    // order or form, numbers already stored would no longer match.
    EXPECT_EQ(pin->hash, sha256_hex(pin->salt + "0427"));
    // A hash could hold these four digits by chance; the fixed seed keeps the outcome the same on
    // each run.
    EXPECT_EQ(pin->hash.find("0427"), std::string::npos);
    EXPECT_TRUE(pin_matches(*pin, "0427"));
    // The number is compared as text, so its leading zero counts and "427" does not match.
    // Full-width digits look alike but are other characters, and make_pin turns them down too.
    for (const char* other : {"0428", "4270", "427", "04270", "", "04a7", "０４２７"}) {
        EXPECT_FALSE(pin_matches(*pin, other)) << other;
    }
    for (const char* bad : {"123", "12345", "12 4", "abcd", "１２３４"}) {
        EXPECT_FALSE(make_pin(bad, engine).has_value()) << bad;
    }
    // The same number twice: two salts, two hashes.
    const std::optional<CaregiverPin> again = make_pin("0427", engine);
    // The engine has moved on since the first call, so the second salt differs; one seeded anew
    // with 9 would repeat the first.
    EXPECT_NE(again->salt, pin->salt);
    EXPECT_NE(again->hash, pin->hash);
    EXPECT_TRUE(pin_matches(*again, "0427"));
}

}  // namespace
}  // namespace hwirodam
