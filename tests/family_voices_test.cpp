// The caregiver's recordings on a real disk: each a private file beside the
// facts file, named by its fact, gone with it; carried inside an export and
// back byte for byte, one too large or damaged left out while the rest
// comes in; and each fault of a recording's file leaving its fact without
// it, the damage kept aside and told.
#include "family/family_store.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::TempDir;
using test::write_file;

// Bytes that stand for a recording: the store keeps them as they are.
FactVoice voice_of(char fill, std::size_t size = 3000) {
    // size must be at least 2, since the first two bytes are overwritten. A zero byte would cut
    // the recording short if it were handled as a C string, and 0xff is not valid UTF-8, so
    // handling it as text would show as well.
    std::string bytes(size, fill);
    bytes[0] = '\0';
    bytes[1] = '\xff';
    return FactVoice{std::string(NATIVE_VOICE_TYPE), bytes};
}

FamilyFact medicine(const std::string& subject = "약") {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, subject, "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

FamilyFact voiced(const std::string& subject, char fill) {
    FamilyFact fact = medicine(subject);
    fact.voice_fact = voice_of(fill);
    // The two recordings differ in both fill and length, 'a' with 3000 bytes and 'b' with 5000 for
    // instance, so mixing up the sentence's and the question's would be noticed. The sum is an
    // int, hence the cast.
    fact.voice_question = voice_of(static_cast<char>(fill + 1), 5000);
    return fact;
}

std::vector<std::string> voice_files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 looks at the start of the name alone, so this is a test for the
        // prefix. A recording set aside under its old name plus an ending would be listed too.
        if (name.rfind("voice-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FamilyVoices, EachRecordingIsAPrivateFileNamedByItsFactAndGoesWithIt) {
    TempDir dir;
    const fs::path file = dir.path() / "family" / "family_facts.json";
    FamilyStore store(file);
    store.load();
    const FamilyFact fact = voiced("혈압약", 'a');
    ASSERT_FALSE(store.add_fact(fact));
    ASSERT_FALSE(store.add_fact(medicine()));

    std::vector<std::string> expected{family_voice_name(fact, false),
                                      family_voice_name(fact, true)};
    std::sort(expected.begin(), expected.end());
    // The second fact has no recordings, so it must add no file here.
    EXPECT_EQ(voice_files_in(file.parent_path()), expected);
    for (const bool question : {false, true}) {
        const fs::path kept = file.parent_path() / family_voice_name(fact, question);
        EXPECT_EQ(read_file(kept), (question ? fact.voice_question : fact.voice_fact).bytes);
        struct stat info {};
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        // The mask leaves the nine permission bits: the owner may read and write, and group and
        // others may do nothing.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The facts file names them and holds none of their bytes.
    const json written = json::parse(read_file(file));
    EXPECT_EQ(written["facts"][0]["voices"]["fact"],
              (json{{"type", NATIVE_VOICE_TYPE}, {"file", family_voice_name(fact, false)}}));
    EXPECT_FALSE(written["facts"][1].contains("voices"));
    // The two recordings come to 8000 bytes, and more as base64, so a file under 2000 cannot hold
    // them.
    EXPECT_LT(read_file(file).size(), 2000u);

    FamilyStore again(file);
    again.load();
    EXPECT_FALSE(again.notice_key().has_value());
    ASSERT_EQ(again.record().facts.size(), 2u);
    EXPECT_EQ(again.record().facts[0], fact);

    // Recorded again: a new file, the old one gone; the sentence's taken
    // off, then the fact deleted: nothing is left behind.
    FamilyFact changed = fact;
    changed.voice_question = voice_of('z');
    ASSERT_FALSE(again.replace_fact(0, changed));
    EXPECT_EQ(voice_files_in(file.parent_path()).size(), 2u);
    // The two facts differ in this one recording, and yet the old name is gone while two files
    // remain. The name therefore has to change with the recording, not just with the fact's words.
    EXPECT_FALSE(fs::exists(file.parent_path() / family_voice_name(fact, true)));
    changed.voice_fact = {};
    ASSERT_FALSE(again.replace_fact(0, changed));
    EXPECT_EQ(voice_files_in(file.parent_path()),
              std::vector<std::string>{family_voice_name(changed, true)});
    ASSERT_FALSE(again.remove_fact(0));
    EXPECT_TRUE(voice_files_in(file.parent_path()).empty());
}

TEST(FamilyVoices, ExportThenImportKeepsEachRecordingByteForByte) {
    TempDir dir;
    FamilyStore tablet(dir.path() / "tablet" / "family_facts.json");
    tablet.load();
    ASSERT_FALSE(tablet.add_fact(voiced("혈압약", 'a')));
    ASSERT_FALSE(tablet.add_fact(medicine()));
    // A browser's recording keeps the type it was made in.
    FamilyFact browser = medicine("감기약");
    // The type carries a codecs parameter after the semicolon, which has to survive the trip along
    // with the bytes.
    browser.voice_question = FactVoice{"audio/webm;codecs=opus", std::string(4000, 'w')};
    ASSERT_FALSE(tablet.add_fact(browser));
    const std::string exported = tablet.export_text();
    // The hyphen makes this the prefix of the file names, not the "voices" member. Such a name
    // would mean nothing on another device, so an export carries the bytes instead.
    EXPECT_EQ(exported.find("voice-"), std::string::npos);

    FamilyStore pc(dir.path() / "pc" / "family_facts.json");
    pc.load();
    ASSERT_FALSE(pc.import_text(exported));
    EXPECT_TRUE(pc.voices_left_out().empty());
    EXPECT_EQ(pc.record().facts, tablet.record().facts);
    FamilyStore reread(dir.path() / "pc" / "family_facts.json");
    reread.load();
    EXPECT_EQ(reread.record().facts, tablet.record().facts);
}

TEST(FamilyVoices, ARecordingTooLargeOrDamagedIsLeftOutAndTheRestImports) {
    struct Case {
        const char* name;
        json recording;
    };
    TempDir dir;
    FamilyStore source(dir.path() / "source" / "family_facts.json");
    source.load();
    ASSERT_FALSE(source.add_fact(voiced("혈압약", 'a')));
    ASSERT_FALSE(source.add_fact(voiced("당뇨약", 'c')));
    const json good = json::parse(source.export_text());
    // Four base64 characters hold three bytes, and the division rounds down before the
    // multiplication, so the first case decodes to just over the cap. With a cap of 10 it would be
    // 13 / 3 = 4 groups, 16 characters and 12 bytes. The last case gives a file name where an
    // import needs data.
    const std::vector<Case> cases = {
        {"over the cap", json{{"type", "audio/ogg"},
                              {"data", std::string((MAX_KEPT_VOICE_BYTES + 3) / 3 * 4, 'A')}}},
        {"not base64", json{{"type", "audio/ogg"}, {"data", "@@@@"}}},
        {"empty", json{{"type", "audio/ogg"}, {"data", ""}}},
        {"not a sound", json{{"type", "text/html"}, {"data", "PGgxPg=="}}},
        {"no type", json{{"data", "AAAA"}}},
        {"a file's name from another device", json{{"type", "audio/ogg"}, {"file", "voice-x"}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good export and spoils one recording, the
        // question of the second fact. The other three recordings must come through.
        json file = good;
        file["facts"][1]["voices"]["question"] = c.recording;
        // One temporary folder serves all the cases, so each store gets a folder named after its
        // case and starts empty.
        FamilyStore pc(dir.path() / c.name / "family_facts.json");
        pc.load();
        // A faulty recording does not fail the import, unlike a faulty fact: the call succeeds,
        // and voices_left_out() tells which fact, counted from 0, and which part lost its
        // recording.
        ASSERT_FALSE(pc.import_text(file.dump())) << c.name;
        ASSERT_EQ(pc.record().facts.size(), 2u) << c.name;
        EXPECT_EQ(pc.record().facts[0], source.record().facts[0]) << c.name;
        EXPECT_EQ(pc.record().facts[1].voice_fact, source.record().facts[1].voice_fact) << c.name;
        EXPECT_TRUE(pc.record().facts[1].voice_question.empty()) << c.name;
        ASSERT_EQ(pc.voices_left_out().size(), 1u) << c.name;
        EXPECT_EQ(pc.voices_left_out()[0].fact_index, 1) << c.name;
        EXPECT_TRUE(pc.voices_left_out()[0].question_part) << c.name;
    }
}

TEST(FamilyVoices, AFaultyRecordingFileLeavesItsFactWithoutItKeptAsideAndTold) {
    enum class Fault { MISSING, EMPTY, CHANGED, FOLDER, LINK };
    struct Case {
        const char* name;
        Fault fault;
        const char* notice;
        bool kept_aside;
    };
    // A missing file leaves nothing to keep, so it has its own notice. The other four leave
    // something at the path, which is moved aside.
    const std::vector<Case> cases = {
        {"missing", Fault::MISSING, "family_voice_missing", false},
        {"empty", Fault::EMPTY, "family_voice_damaged_kept", true},
        {"written over", Fault::CHANGED, "family_voice_damaged_kept", true},
        {"a folder", Fault::FOLDER, "family_voice_damaged_kept", true},
        {"a link", Fault::LINK, "family_voice_damaged_kept", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path() / "family" / "family_facts.json";
        FamilyStore store(file);
        store.load();
        const FamilyFact fact = voiced("혈압약", 'a');
        ASSERT_FALSE(store.add_fact(fact));
        const fs::path voice = file.parent_path() / family_voice_name(fact, false);
        const fs::path elsewhere = dir.path() / "elsewhere.opus";
        // Holds the right bytes, so in the link case the content is no reason to refuse it and the
        // link itself has to be noticed.
        write_file(elsewhere, fact.voice_fact.bytes);
        // Removed in each case first, because a folder or a link cannot be created where a file
        // still stands.
        fs::remove(voice);
        switch (c.fault) {
            case Fault::MISSING:
                break;
            case Fault::EMPTY:
                write_file(voice, "");
                break;
            case Fault::CHANGED:
                // As long as the original, 3000 bytes, so comparing sizes would not find the
                // change.
                write_file(voice, voice_of('q').bytes);
                break;
            case Fault::FOLDER:
                fs::create_directory(voice);
                break;
            case Fault::LINK:
                // The very bytes, but through a link: never followed.
                fs::create_symlink(elsewhere, voice);
                break;
        }
        FamilyStore again(file);
        again.load();
        ASSERT_EQ(again.record().facts.size(), 1u) << c.name;
        EXPECT_TRUE(again.record().facts[0].voice_fact.empty()) << c.name;
        // The fault stays with one recording: the fact and its other recording are still there.
        EXPECT_EQ(again.record().facts[0].voice_question, fact.voice_question) << c.name;
        EXPECT_EQ(again.notice_key(), std::optional<std::string>(c.notice)) << c.name;
        // exists() follows a link, so in the link case this also needs the target to be in place
        // still.
        EXPECT_EQ(fs::exists(fs::path(voice.string() + ".damaged")), c.kept_aside) << c.name;
        // Setting a link aside must move the link and leave the file it points to as it was.
        EXPECT_EQ(read_file(elsewhere), fact.voice_fact.bytes) << c.name;
        // The facts file no longer names it, and the next start is quiet.
        EXPECT_FALSE(json::parse(read_file(file))["facts"][0]["voices"].contains("fact")) << c.name;
        FamilyStore third(file);
        // Quiet only if the load before it already stored the facts without the lost recording;
        // otherwise the name would still be looked for and reported again.
        third.load();
        EXPECT_FALSE(third.notice_key().has_value()) << c.name;
        EXPECT_EQ(third.record().facts[0].voice_question, fact.voice_question) << c.name;
    }
}

}  // namespace
}  // namespace hwirodam
