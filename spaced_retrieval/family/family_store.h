// Where the family's facts and the caregiver's number are kept: one JSON
// file with a format version on this device, written whole or not at all.
// The same JSON, without the number, moves the facts to another device.
// Nothing here ever reaches the session log.
#pragma once

#include "family/caregiver_pin.h"
#include "family/family_facts.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

inline constexpr std::string_view FAMILY_FORMAT_NAME = "hwirodam-family-facts";
inline constexpr int FAMILY_FORMAT_VERSION = 1;

struct FamilyRecord {
    std::vector<FamilyFact> facts;
    std::optional<CaregiverPin> pin;
    // "처음 화면에서 시작할 게임": the family's game rather than the built-in
    // one, for a press on the start screen. This device's own, as the number is.
    bool family_first = false;
    friend bool operator==(const FamilyRecord&, const FamilyRecord&) = default;
};

// The file's text. The number and the game to start go only into this
// device's own file; a file without "start_game" starts the built-in game.
std::string family_to_json(const FamilyRecord& record, bool with_pin);

enum class FamilyReadStatus {
    OK,
    NOT_FAMILY,  // not JSON, another format, or a shape this version does not write
    NEWER,       // written by a newer version of the format
    INVALID,     // well formed, but a fact fails the checks
};

struct FamilyRead {
    FamilyReadStatus status = FamilyReadStatus::NOT_FAMILY;
    FamilyRecord record;
    // For INVALID: which fact (0-based) and what is wrong with it.
    int fact_index = -1;
    std::vector<FactProblem> problems;
};

// The name an export is offered under, in both builds:
// "hwirodam-family-YYYY-MM-DD.json" for the day it is made.
std::string family_export_name(int year, int month, int day);

// Checks beyond the text's own: the screens' lengths and the font's glyphs,
// which the presentation floor measures.
using FactChecker = std::function<std::vector<FactProblem>(const FamilyFact&)>;

// Reads a file's text, checking every fact as entry checks it.
FamilyRead family_from_json(std::string_view text, const FactChecker& extra = {});

// Replaces `file` with `bytes` so that a reader finds the old file or the
// new one, never a part. Differs by system (family_store_files_*.cpp).
bool replace_file_atomically(const std::filesystem::path& file, const std::string& bytes);

class FamilyStore {
  public:
    explicit FamilyStore(std::filesystem::path file, FactChecker extra = {});

    // Reads the file. A missing file is an empty record. A damaged one is
    // moved aside under a new name and reported; one from a newer version
    // is left as it is, reported, and never written over.
    void load();

    const FamilyRecord& record() const { return record_; }
    const std::filesystem::path& file() const { return file_; }
    // What the caregiver is told about the last load, as a catalogue key.
    const std::optional<std::string>& notice_key() const { return notice_key_; }
    // Where a damaged file was moved.
    const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }
    bool writable() const { return writable_; }

    // Each returns the catalogue key of what went wrong, or nullopt when the
    // change is stored. Nothing changes in memory unless it is stored.
    std::optional<std::string> add_fact(const FamilyFact& fact);
    std::optional<std::string> replace_fact(std::size_t index, const FamilyFact& fact);
    std::optional<std::string> remove_fact(std::size_t index);
    // "모두 지우기": every fact; the number stays.
    std::optional<std::string> erase_facts();
    // The number forgotten: the facts and the number go, and a new number
    // is chosen on the next entry.
    std::optional<std::string> erase_all();
    std::optional<std::string> set_pin(const CaregiverPin& pin);
    std::optional<std::string> set_family_first(bool family_first);

    // "다른 기기로 옮기기": the facts alone, in the file's own format.
    std::string export_text() const;
    // The facts of an exported file in place of these; the number stays.
    std::optional<std::string> import_text(std::string_view text);

  private:
    std::optional<std::string> store(FamilyRecord next);
    std::optional<std::string> check(const FamilyFact& fact) const;

    std::filesystem::path file_;
    FactChecker extra_;
    FamilyRecord record_;
    std::optional<std::string> notice_key_;
    std::optional<std::filesystem::path> set_aside_;
    bool writable_ = true;
};

}  // namespace hwirodam
