// The family's facts file as other programs see it: Python's json reads what
// the game stores and what it exports, and only the user may read the file.
#include "family/family_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;

FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

FamilyFact grandchild() {
    FamilyFact fact = fill_template(FactKind::PERSON_NAME, "손녀", "하윤");
    fact.wrong = {"서연", "지우", "수아"};
    return fact;
}

// Prints one header line, then one line per fact with its wrong options joined by "|". The `{}`
// default lets a file without a caregiver entry print `[]` instead of raising KeyError.
const char* const SUMMARY = R"(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f)
print(data["format"], data["version"], len(data["facts"]), sorted(data.get("caregiver", {})))
for fact in data["facts"]:
    print(fact["kind"], fact["fact"], fact["question"], fact["answer"], "|".join(fact["wrong"]))
)";

// Facts stand in the order the test adds them, and each line ends in the newline that Python's
// print writes.
const std::string FACT_LINES =
    "medicine_time 약은 아침 아홉 시에 드세요. 약은 몇 시에 드시기로 했나요? 아침 아홉 시 "
    "점심 열두 시|저녁 일곱 시|밤 열 시\n"
    "person_name 손녀 이름은 하윤입니다. 손녀 이름은 무엇인가요? 하윤 서연|지우|수아\n";

TEST(FamilyFile, PythonReadsTheStoredFileAndTheExport) {
    test::TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    FamilyStore store(file);
    store.load();
    // A false result means the store took the fact; a refusal stops the test here.
    ASSERT_FALSE(store.add_fact(medicine()));
    ASSERT_FALSE(store.add_fact(grandchild()));
    std::mt19937_64 engine(3);
    ASSERT_FALSE(store.set_pin(*make_pin("2580", engine)));
    // Only the caregiver entry's key names are compared, so the expected text does not depend on
    // the PIN's hash or salt values.
    EXPECT_EQ(test::run_python(SUMMARY, {file.string()}),
              "hwirodam-family-facts 2 2 ['hash', 'salt']\n" + FACT_LINES);

    // The space and the Korean letters also check that such a path reaches Python whole.
    const fs::path exported = dir.path() / "옮길 파일.json";
    test::write_file(exported, store.export_text());
    // Same facts, but `[]`: the export must leave the PIN's hash and salt behind.
    EXPECT_EQ(test::run_python(SUMMARY, {exported.string()}),
              "hwirodam-family-facts 2 2 []\n" + FACT_LINES);
}

TEST(FamilyFile, OnlyTheUserMayReadIt) {
    test::TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    FamilyStore store(file);
    store.load();
    ASSERT_FALSE(store.add_fact(medicine()));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner, nothing for group
    // or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A replaced file is made anew with the same rights.
    ASSERT_FALSE(store.add_fact(grandchild()));
    // Asked again by path, since `info` still describes the file as it was before the second
    // store.
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace hwirodam
