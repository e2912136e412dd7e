// Where the family's facts and the caregiver's number are kept: one JSON
// file with a format version on this device, written whole or not at all.
// The same JSON, without the number, moves the facts to another device.
// Nothing here ever reaches the session log.
#pragma once

#include "family/caregiver_pin.h"
#include "family/family_facts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

inline constexpr std::string_view FAMILY_FORMAT_NAME = "hwirodam-family-facts";
inline constexpr int FAMILY_FORMAT_VERSION = 2;
// A kept photo is a PNG of at most 512 by 512; one larger is none of ours.
inline constexpr std::size_t MAX_KEPT_PHOTO_BYTES = std::size_t{2} << 20;
// A recording lasts at most this long; its bytes at most this many (15 s
// of speech take some 60 kB at the bit rate both builds record at).
inline constexpr int VOICE_MAX_SECONDS = 15;
inline constexpr std::size_t MAX_KEPT_VOICE_BYTES = std::size_t{384} << 10;
// What the native game records in, and the only type it plays.
inline constexpr std::string_view NATIVE_VOICE_TYPE = "audio/ogg; codecs=opus";
// A file to import larger than this is none of ours: the texts, and each
// fact's photo and two recordings in base64.
inline constexpr std::uintmax_t FAMILY_IMPORT_MAX_BYTES =
    (std::uintmax_t{1} << 20) +
    MAX_FAMILY_FACTS * (MAX_KEPT_PHOTO_BYTES / 3 * 4 + 4 + 2 * (MAX_KEPT_VOICE_BYTES / 3 * 4 + 4));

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
// This device's file names each photo's file beside it (family_photo_name);
// an export carries the photo itself.
std::string family_to_json(const FamilyRecord& record, bool with_pin);

// The file a fact's photo is kept in, beside the facts file: named by the
// fact's question and the photo's own bytes, so a changed photo is a new
// file and the old one stays until the facts file no longer names it.
std::string family_photo_name(const FamilyFact& fact);

// Whether `png` can be a photo the game kept: the decoder's word where the
// presentation floor gives one, else its size and the PNG's first and last bytes.
using PhotoCheck = std::function<bool(std::string_view png)>;
bool looks_like_kept_photo(std::string_view png);

// Standard base64, as an export carries a photo; from_base64 takes only
// whole groups with their padding.
std::string to_base64(std::string_view bytes);
std::optional<std::string> from_base64(std::string_view text);

// The file a fact's recording is kept in beside the facts file, named as a
// photo is; `question_part` says which of the two.
std::string family_voice_name(const FamilyFact& fact, bool question_part);

// Whether a recording may be taken: the presentation floor's decoder where
// there is one (natively, Opus in Ogg of at most VOICE_MAX_SECONDS), else its
// size and an audio type.
using VoiceCheck = std::function<bool(const FactVoice& voice)>;
bool looks_like_voice(const FactVoice& voice);

enum class FamilyReadStatus {
    OK,
    NOT_FAMILY,  // not JSON, another format, or a shape this version does not write
    NEWER,       // written by a newer version of the format
    INVALID,     // well formed, but a fact fails the checks
};

// A photo this device's file names that could not be taken: the fact stays,
// told in words alone.
struct PhotoFault {
    int fact_index = -1;
    std::string name;
    // Nothing at its place, or something there that is not a photo we kept.
    bool missing = false;
};

// A fact of a file that fails the checks: where it was, and what is wrong.
struct RefusedFact {
    int index = -1;
    FamilyFact fact;
    std::vector<FactProblem> problems;
};

struct FamilyRead {
    FamilyReadStatus status = FamilyReadStatus::NOT_FAMILY;
    // For OK, and for INVALID the facts that pass and the number.
    FamilyRecord record;
    // For INVALID: the first fact refused (0-based) and what is wrong with it.
    int fact_index = -1;
    std::vector<FactProblem> problems;
    std::vector<RefusedFact> refused;
    std::vector<PhotoFault> photo_faults;
    // Recordings this device's file names that could not be taken.
    std::vector<PhotoFault> voice_faults;
    // Recordings inside a file from another device that were too long, too
    // large or damaged: left out, their facts taken without them.
    struct RefusedVoice {
        int fact_index = -1;
        bool question_part = false;
    };
    std::vector<RefusedVoice> voices_refused;
};

// The name an export is offered under, in both builds:
// "hwirodam-family-YYYY-MM-DD.json" for the day it is made.
std::string family_export_name(int year, int month, int day);

// Checks beyond the text's own: the screens' lengths and the font's glyphs,
// which the presentation floor measures.
using FactChecker = std::function<std::vector<FactProblem>(const FamilyFact&)>;

// Reads a file's text, checking every fact as entry checks it. With
// `photo_folder` it is this device's file and each photo is read from the
// file it names there; without, only photos carried inside are taken.
FamilyRead family_from_json(std::string_view text, const FactChecker& extra = {},
                            const std::filesystem::path* photo_folder = nullptr,
                            const PhotoCheck& photo_check = {}, const VoiceCheck& voice_check = {});

class FamilyStore {
  public:
    explicit FamilyStore(std::filesystem::path file, FactChecker extra = {},
                         PhotoCheck photo_check = {}, VoiceCheck voice_check = {});

    // Reads the file. A missing file is an empty record. A photo that is
    // missing or damaged leaves its fact in words alone, the damaged file
    // kept aside, and is reported. A damaged one (or a
    // folder, a link, a file that cannot be read) is moved aside under a new
    // name and reported, the caregiver's number kept when it can be read;
    // one from a newer version is left as it is, reported, and never written over.
    void load();

    const FamilyRecord& record() const { return record_; }
    const std::filesystem::path& file() const { return file_; }
    // What the caregiver is told about the last load that found something,
    // as a catalogue key; a copy kept aside stays reported through later
    // loads of this store.
    const std::optional<std::string>& notice_key() const { return notice_key_; }
    // Where a damaged file was moved, or a copy of a file one of whose facts
    // was refused.
    const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }
    // The facts of the last load that failed the checks and were set aside.
    const std::vector<RefusedFact>& refused() const { return refused_; }
    // The photos of the last load that were missing or damaged, by name.
    const std::vector<PhotoFault>& photo_faults() const { return photo_faults_; }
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
    // The recordings the last import left out (too long, too large, damaged).
    const std::vector<FamilyRead::RefusedVoice>& voices_left_out() const {
        return voices_left_out_;
    }

  private:
    std::optional<std::string> store(FamilyRecord next);
    std::filesystem::path photo_file(const FamilyFact& fact) const;
    std::optional<std::string> check(const FamilyFact& fact) const;

    std::filesystem::path file_;
    FactChecker extra_;
    FamilyRecord record_;
    std::optional<std::string> notice_key_;
    std::optional<std::filesystem::path> set_aside_;
    std::vector<RefusedFact> refused_;
    std::vector<PhotoFault> photo_faults_;
    PhotoCheck photo_check_;
    VoiceCheck voice_check_;
    std::vector<FamilyRead::RefusedVoice> voices_left_out_;
    bool writable_ = true;
};

class LanguageManager;

// What the caregiver is told of the facts file's last load: damaged and kept
// aside, of a newer version, or facts refused alone with what is wrong; with
// the kept copy named when `with_copy`. Empty when all was well. The native
// area and the page both say it.
std::string family_notice_text(const FamilyStore& store, const LanguageManager& lang,
                               bool with_copy);

}  // namespace hwirodam
