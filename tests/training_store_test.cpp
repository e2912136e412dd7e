// Each fact's training on a real disk: what is stored reads back, and every
// fault a file can have leaves the game able to go on, nothing lost, a
// damaged file kept aside and the caregiver told.
#include "family/training_store.h"
#include "language.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Stores a sample record, spoils or blocks its file in different ways, and checks what a
// TrainingStore then holds, reports and writes. Most tests follow the same path: load() first,
// then the record, the notice and the place of the set-aside file, then store(), and at last a
// second store that reads the file afresh. Damage and a newer version part ways: a damaged file is
// moved aside and replaced, while a newer one stays where it is and refuses the write. The last
// test gives the store no path and passes text in and out instead.
std::string text_of(const std::string& key) { return LanguageManager().get_text(key); }

// The two sessions differ in their day and in the opening result, which is unset in the first and
// false in the second. A format that merged the two would fail the comparison. The record also
// keeps the rules that the fault cases break: a learned fact has its day, and no session has more
// right than asked.
TrainingRecord sample() {
    TrainingRecord record;
    record.session_minutes = 20;
    record.chosen = {{"약은 몇 시에 드시기로 했나요?", "아침 아홉 시"}};
    FactTraining t;
    t.question = "약은 몇 시에 드시기로 했나요?";
    t.answer = "아침 아홉 시";
    t.stage = TrainingStage::Learned;
    t.right_days = {20450, 20451, 20452};
    t.learned_day = 20452;
    t.checks_done = 1;
    SessionSheet first;
    first.day = 20450;
    first.longest_right_s = 120;
    first.asked = 7;
    first.right = 6;
    first.missed_s = {30};
    SessionSheet second = first;
    second.day = 20451;
    second.opening_right = false;
    t.sessions = {first, second};
    record.facts.push_back(t);
    return record;
}

TEST(TrainingStore, WhatIsStoredReadsBackAndPythonReadsIt) {
    TempDir dir;
    // The training file lies beside the facts file. Its folder does not exist yet, so the first
    // store() has to make it.
    const fs::path file = training_file_for(dir.path() / "family" / "family_facts.json");
    EXPECT_EQ(file, dir.path() / "family" / "family_training.json");
    TrainingStore store(file);
    store.load();
    // A missing file counts as an empty record.
    EXPECT_EQ(store.record(), TrainingRecord{});
    EXPECT_FALSE(store.store(sample()));
    TrainingStore again(file);
    again.load();
    EXPECT_EQ(again.record(), sample());
    EXPECT_FALSE(again.notice_key());
    // A second JSON parser reads the file, so a mistake shared by the store's own writer and
    // reader would still show. None and False in the output keep the unset and the wrong opening
    // apart.
    EXPECT_EQ(test::run_python(R"(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
f = d["facts"][0]
print(d["format"], d["version"], d["session_minutes"], f["stage"], f["learned_day"],
      [(s["day"], s["opening"], s["longest_right_s"], s["right"], s["asked"]) for s in f["sessions"]])
)",
                               {file.string()}),
              "hwirodam-family-training 1 20 learned 20452 [(20450, None, 120, 6, 7), "
              "(20451, False, 120, 6, 7)]\n");
}

// Made from the sample by the real writer, so the spoiled texts below differ from a valid file
// only in the part that was changed.
const std::string GOOD = training_to_json(sample());

// Gives a copy of GOOD with the first match replaced. If the phrase is not there, the expectation
// names it and replace() throws, so a case cannot pass with an unspoiled text.
std::string with(const std::string& from, const std::string& to) {
    std::string text = GOOD;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(TrainingStore, EveryFaultLeavesAFreshStartAndTheFileKept) {
    struct Case {
        const char* what;
        // Makes the fault at the file's place; the text it leaves, if a file.
        std::function<void(const fs::path&)> make;
        const char* notice;  // none for a file that is simply not there
        bool set_aside;
    };
    // The inner function keeps its own copy of the text, because the argument is gone by the time
    // the case runs.
    const auto text = [](std::string t) {
        return [t](const fs::path& file) { write_file(file, t); };
    };
    // Several cases are valid JSON that breaks a rule: 9 right of 7 asked, or a learned stage
    // without a day. The folder has another one inside, so it cannot be removed as if it were
    // empty. The newer file is the only one that is present and yet not set aside.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, nullptr, false},
        {"empty", text(""), "training_file_damaged", true},
        {"cut short", text(GOOD.substr(0, GOOD.size() / 2)), "training_file_damaged", true},
        {"another format", text(with("hwirodam-family-training", "notes")), "training_file_damaged",
         true},
        {"an unknown stage", text(with("\"learned\"", "\"forgotten\"")), "training_file_damaged",
         true},
        {"learned without its day", text(with("\"learned_day\": 20452", "\"learned_day\": null")),
         "training_file_damaged", true},
        {"more right than asked", text(with("\"right\": 6", "\"right\": 9")),
         "training_file_damaged", true},
        {"broken UTF-8", text(with("아침", "\xff\xfe")), "training_file_damaged", true},
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); },
         "training_file_damaged", true},
        {"newer", text(R"({"format": "hwirodam-family-training", "version": 2, "x": 1})"),
         "training_file_newer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "family_training.json";
        c.make(file);
        // Both are taken before load(), which may move the file away.
        const bool was_file = fs::is_regular_file(file);
        const std::string before = was_file ? read_file(file) : std::string();
        TrainingStore store(file);
        store.load();
        EXPECT_EQ(store.record(), TrainingRecord{});
        if (c.notice == nullptr) {
            EXPECT_FALSE(store.notice_key());
        } else {
            ASSERT_TRUE(store.notice_key());
            EXPECT_EQ(*store.notice_key(), c.notice);
            // A key that came back unchanged would put a raw name before the caregiver instead of
            // a sentence.
            EXPECT_NE(text_of(*store.notice_key()), *store.notice_key());
        }
        EXPECT_EQ(store.set_aside().has_value(), c.set_aside);
        if (c.set_aside && was_file) {
            EXPECT_EQ(read_file(*store.set_aside()), before);
        } else if (c.set_aside) {
            // The folder was moved with what it held.
            EXPECT_TRUE(fs::is_directory(*store.set_aside() / "inside"));
        }

        // The session goes on; what it stores is kept unless the file is newer.
        const std::optional<std::string> saved = store.store(sample());
        // The record in memory takes the new value even when the write is refused, so the session
        // can go on with it.
        EXPECT_EQ(store.record(), sample());
        // The missing-file case has a null notice, and a std::string must not be built from a null
        // pointer.
        if (std::string(c.notice ? c.notice : "") == "training_file_newer") {
            EXPECT_EQ(saved, "training_file_newer");
            EXPECT_EQ(read_file(file), before);
        } else {
            EXPECT_FALSE(saved);
            // After a damaged file was set aside, its place is free, and the new file there must
            // read back whole.
            TrainingStore again(file);
            again.load();
            EXPECT_EQ(again.record(), sample());
        }
    }
}

TEST(TrainingStore, ALinkInThePlaceOfTheFileIsSetAsideAndWhatItNamesLeftAlone) {
    TempDir dir;
    // The linked file holds a valid record, so it is the link itself that is turned down and not
    // what it contains.
    write_file(dir.path() / "elsewhere.json", GOOD);
    const fs::path file = dir.path() / "family_training.json";
    fs::create_symlink(dir.path() / "elsewhere.json", file);
    TrainingStore store(file);
    store.load();
    EXPECT_EQ(store.record(), TrainingRecord{});
    EXPECT_EQ(store.notice_key(), "training_file_damaged");
    ASSERT_TRUE(store.set_aside());
    // is_symlink() does not follow the link, so this shows that the link was moved, rather than
    // its target moved or copied.
    EXPECT_TRUE(fs::is_symlink(*store.set_aside()));
    EXPECT_FALSE(store.store(sample()));
    // The write has put a regular file where the link stood.
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(read_file(dir.path() / "elsewhere.json"), GOOD) << "never written through the link";
}

TEST(TrainingStore, AWriteThatFailsIsToldAndTheNextThatWorksClearsIt) {
    TempDir dir;
    // The folder cannot be made, as on a full or read-only disk: a file stands there.
    write_file(dir.path() / "family", "");
    TrainingStore store(dir.path() / "family" / "family_training.json");
    store.load();
    EXPECT_EQ(store.store(sample()), "training_save_failed");
    EXPECT_EQ(store.notice_key(), "training_save_failed");
    // The failed write loses nothing for this session: the record stays in memory.
    EXPECT_EQ(store.record(), sample());
    EXPECT_EQ(text_of("training_save_failed"),
              "익힌 기록을 저장하지 못했습니다. 저장할 곳의 남은 공간을 살펴 주세요.");
    // With the file out of the way the store can make the folder, and the same call now succeeds.
    fs::remove(dir.path() / "family");
    EXPECT_FALSE(store.store(sample()));
    EXPECT_FALSE(store.notice_key());
}

TEST(TrainingStore, WithoutAFileItTakesAndGivesItsText) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> notice;
        TrainingRecord record;
        bool stores;
    };
    // Empty text means that nothing was kept yet and brings no notice, unlike an empty file on
    // disk, which counts as damaged.
    const Case cases[] = {
        {"nothing kept yet", "", std::nullopt, TrainingRecord{}, true},
        {"a kept text", GOOD, std::nullopt, sample(), true},
        {"damaged", GOOD.substr(0, 40), "training_file_damaged", TrainingRecord{}, true},
        {"newer", R"({"format": "hwirodam-family-training", "version": 9})", "training_file_newer",
         TrainingRecord{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The braces matter: with parentheses this line would declare a function instead of a
        // store.
        TrainingStore store{fs::path()};
        EXPECT_EQ(store.load_text(c.text), c.notice);
        EXPECT_EQ(store.record(), c.record);
        store.load();
        EXPECT_EQ(store.record(), c.record) << "no file to read again";
        TrainingRecord next = sample();
        // Differs from the sample's 20 minutes, so the case that starts from the sample also shows
        // that store() took the new record.
        next.session_minutes = 30;
        EXPECT_EQ(store.store(next).has_value(), !c.stores);
        EXPECT_EQ(store.record(), next);
        // Holds for the newer text too: the store reports the refusal, yet text() gives the record
        // just passed in.
        EXPECT_EQ(training_from_json(store.text()).record, next);
    }
}

}  // namespace
}  // namespace hwirodam
