/*
 * Keeps the family's facts, their photos and recordings, and the caregiver's PIN on disk, and
 * turns them to and from JSON. The device's own file names media files lying beside it, while an
 * export carries the media inside as base64 and leaves the PIN out. load() reads the file through
 * family_from_json(), sets damaged parts aside and may turn writing off. Edits copy record_,
 * change the copy and pass it to store(), which writes media first, then the facts file, and only
 * then replaces record_. Functions that return an optional string give nullopt on success and a
 * message key on failure.
 */
#include "family/family_store.h"

#include "../shared/data_files.h"
#include "language.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr char BASE64_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four digits of six. Bytes past the end count
// as zero, and n bytes give n + 1 real digits before the padding: "M" is 77, which splits into 19
// and 16 and gives "TQ==".
std::string encode_base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? BASE64_DIGITS[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

// Strict: whole groups of four, padding only at the end; nullopt otherwise.
std::optional<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = 0;
            // Padding is accepted only as the third or fourth character of the final group. Once
            // one has been seen, the branch below refuses an ordinary character after it, so
            // "TQ=A" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else if (pad > 0) {
                return std::nullopt;
            } else {
                const char* at = std::strchr(BASE64_DIGITS, c);
                // strchr also finds the terminating zero of BASE64_DIGITS, so a zero byte in the
                // text has to be refused separately or it would pass as digit 64.
                if (c == '\0' || at == nullptr) return std::nullopt;
                value = static_cast<int>(at - BASE64_DIGITS);
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>(group >> 16 & 0xFF);
        if (pad < 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

// "voice-" 16 hex "-" ("fact" | "question") "-" 8 hex ".opus"
bool is_voice_name(std::string_view name) {
    constexpr std::string_view HEAD = "voice-";
    // The length test makes sure the substr below starts inside the name; the hex digits
    // themselves are looked at only once the rest of the shape fits.
    if (name.size() < HEAD.size() + 16 + 1 || name.substr(0, HEAD.size()) != HEAD) return false;
    std::string_view rest = name.substr(HEAD.size() + 16);
    for (const std::string_view part :
         {std::string_view("-fact-"), std::string_view("-question-")}) {
        if (rest.substr(0, part.size()) != part) continue;
        const std::string_view tail = rest.substr(part.size());
        if (tail.size() != 8 + 5 || tail.substr(8) != ".opus") return false;
        const auto is_hex = [](std::string_view digits) {
            return std::all_of(digits.begin(), digits.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            });
        };
        return is_hex(name.substr(HEAD.size(), 16)) && is_hex(tail.substr(0, 8));
    }
    return false;
}

bool is_photo_name(std::string_view name) {
    // "photo-" 16 hex "-" 8 hex ".png"
    constexpr std::size_t SIZE = 6 + 16 + 1 + 8 + 4;
    // The hyphen sits at 6 + 16 = 22, the photo's own eight digits start at 23 and ".png" at 31.
    // The loop below passes over position 22 because it has been tested here.
    if (name.size() != SIZE || name.substr(0, 6) != "photo-" || name[22] != '-' ||
        name.substr(31) != ".png") {
        return false;
    }
    for (std::size_t i = 6; i < 31; ++i) {
        if (i == 22) continue;
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// photo_as_file chooses between the two forms for photos and recordings alike: a file name for the
// device's file, base64 data for an export. Empty media leave no member behind, so a reader takes
// a missing "photo" or "voices" as none.
json fact_to_json(const FamilyFact& fact, bool photo_as_file) {
    json out{{"kind", std::string(fact_kind_key(fact.kind))},
             {"fact", fact.fact},
             {"question", fact.question},
             {"answer", fact.answer},
             {"wrong", fact.wrong}};
    if (!fact.photo.empty()) {
        out["photo"] = photo_as_file ? json{{"file", family_photo_name(fact)}}
                                     : json{{"png", encode_base64(fact.photo)}};
    }
    json voices = json::object();
    for (const bool question_part : {false, true}) {
        const FactVoice& voice = question_part ? fact.voice_question : fact.voice_fact;
        if (voice.empty()) continue;
        voices[question_part ? "question" : "fact"] =
            photo_as_file
                ? json{{"type", voice.type}, {"file", family_voice_name(fact, question_part)}}
                : json{{"type", voice.type}, {"data", to_base64(voice.bytes)}};
    }
    if (!voices.empty()) out["voices"] = std::move(voices);
    return out;
}

// A missing key and a value that is not a string both give nullopt, so callers need not tell them
// apart.
std::optional<std::string> string_member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Checks shape only: the required members, their types and a known kind. Lengths and wording are
// left to all_problems(). A nullopt here makes family_from_json() give up the whole file, while a
// failed text check sets aside one fact.
std::optional<FamilyFact> fact_from_json(const json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto kind_key = string_member(item, "kind");
    const auto fact = string_member(item, "fact");
    const auto question = string_member(item, "question");
    const auto answer = string_member(item, "answer");
    const auto wrong = item.find("wrong");
    if (!kind_key || !fact || !question || !answer || wrong == item.end() || !wrong->is_array()) {
        return std::nullopt;
    }
    const std::optional<FactKind> kind = fact_kind_from_key(*kind_key);
    if (!kind) return std::nullopt;
    // Photo and recordings stay empty here; family_from_json() fills them in, since reading them
    // may need the folder.
    FamilyFact out{*fact, *question, *answer, {}, *kind};
    for (const json& w : *wrong) {
        if (!w.is_string()) return std::nullopt;
        out.wrong.push_back(w.get<std::string>());
    }
    return out;
}

// A fact's "photo" member: nullopt when there is none. In this device's
// file it names a file beside it; in an export it is the photo itself.
struct PhotoMember {
    std::optional<std::string> bytes;
    std::optional<PhotoFault> fault;
    bool refused = false;
};

bool photo_taken(std::string_view png, const PhotoCheck& check) {
    return check ? check(png) : looks_like_kept_photo(png);
}

// The outcome has three forms. bytes is a photo that can be used; fault is a file that is absent
// or does not match, after which the fact lives on without it; refused is a member that makes no
// sense, after which the fact itself is set aside. A null folder means an export, where the photo
// is in the text.
PhotoMember photo_member(const json& member, int index, const fs::path* folder,
                         const PhotoCheck& check) {
    PhotoMember out;
    if (!member.is_object()) {
        out.refused = true;
        return out;
    }
    if (folder != nullptr) {
        const std::optional<std::string> name = string_member(member, "file");
        // The pattern has no room for a path separator, so the file looked for lies directly in
        // the folder.
        if (!name || !is_photo_name(*name)) {
            out.refused = true;
            return out;
        }
        const fs::path file = *folder / *name;
        const data_files::ReadResult read = data_files::read_whole(file, MAX_KEPT_PHOTO_BYTES);
        const bool absent = read.status == data_files::ReadStatus::absent;
        // The name carries the first digits of the photo's hash: a file cut
        // short or written over by something else shows it.
        if (absent || !read.ok() || sha256_hex(read.text).substr(0, 8) != name->substr(23, 8) ||
            !photo_taken(read.text, check)) {
            out.fault = PhotoFault{index, *name, absent};
            return out;
        }
        out.bytes = read.text;
        return out;
    }
    const std::optional<std::string> encoded = string_member(member, "png");
    std::optional<std::string> bytes;
    // Bounds the text before decoding it. Base64 needs four characters for each three bytes begun,
    // so with a limit of 10 bytes this allows 10 / 3 * 4 + 4 = 16, just what 10 bytes take.
    // Decoded text can still be a little over the limit, hence the exact test below.
    if (encoded && encoded->size() <= MAX_KEPT_PHOTO_BYTES / 3 * 4 + 4) {
        bytes = decode_base64(*encoded);
    }
    if (!bytes || bytes->size() > MAX_KEPT_PHOTO_BYTES || !photo_taken(*bytes, check)) {
        out.refused = true;
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

bool voice_taken(const FactVoice& voice, const VoiceCheck& check) {
    return check ? check(voice) : looks_like_voice(voice);
}

// One recording of a fact's "voices" member, as a photo is read.
struct VoiceMember {
    std::optional<FactVoice> voice;
    std::optional<PhotoFault> fault;
    bool refused = false;
};

// Works as photo_member() does, except that "type" is needed in both forms and that the caller
// does not set the fact aside when a recording is refused.
VoiceMember voice_member(const json& member, int index, const fs::path* folder,
                         const VoiceCheck& check) {
    VoiceMember out;
    const std::optional<std::string> type =
        member.is_object() ? string_member(member, "type") : std::nullopt;
    if (!type) {
        out.refused = true;
        return out;
    }
    FactVoice voice{*type, {}};
    if (folder != nullptr) {
        const std::optional<std::string> name = string_member(member, "file");
        if (!name || !is_voice_name(*name)) {
            out.refused = true;
            return out;
        }
        const data_files::ReadResult read =
            data_files::read_whole(*folder / *name, MAX_KEPT_VOICE_BYTES);
        const bool absent = read.status == data_files::ReadStatus::absent;
        // Counted from the end because "-fact-" and "-question-" differ in length: the last 13
        // characters are eight hash digits and ".opus".
        const std::string_view hash = std::string_view(*name).substr(name->size() - 13, 8);
        // Filled in before the tests because voice_taken() looks at type and bytes together.
        voice.bytes = read.text;
        if (absent || !read.ok() || sha256_hex(read.text).substr(0, 8) != hash ||
            !voice_taken(voice, check)) {
            out.fault = PhotoFault{index, *name, absent};
            return out;
        }
        out.voice = std::move(voice);
        return out;
    }
    const std::optional<std::string> encoded = string_member(member, "data");
    std::optional<std::string> bytes;
    if (encoded && encoded->size() <= MAX_KEPT_VOICE_BYTES / 3 * 4 + 4) {
        bytes = from_base64(*encoded);
    }
    if (!bytes) {
        out.refused = true;
        return out;
    }
    voice.bytes = std::move(*bytes);
    if (voice.bytes.size() > MAX_KEPT_VOICE_BYTES || !voice_taken(voice, check)) {
        out.refused = true;
        return out;
    }
    out.voice = std::move(voice);
    return out;
}

// The extra check runs only on a fact whose text passed the first one, and sees it trimmed, as it
// would be stored. An empty extra is skipped.
std::vector<FactProblem> all_problems(const FamilyFact& fact, const FactChecker& extra) {
    std::vector<FactProblem> problems = check_fact_text(fact);
    // Lengths and glyphs are measured on text that is whole.
    if (problems.empty() && extra) problems = extra(trimmed(fact));
    return problems;
}

// The number from a file whose facts could not be taken: from its JSON when
// that still parses, or else from the "salt" and "hash" strings after its
// last "caregiver" (a file cut short or damaged elsewhere).
std::optional<CaregiverPin> pin_from_damaged(std::string_view text) {
    std::optional<std::string> salt;
    std::optional<std::string> hash;
    // With exceptions turned off, a text that does not parse comes back as a discarded value,
    // which leads to the search by hand below.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (!root.is_discarded()) {
        if (!root.is_object()) return std::nullopt;
        const auto caregiver = root.find("caregiver");
        if (caregiver == root.end() || !caregiver->is_object()) return std::nullopt;
        salt = string_member(*caregiver, "salt");
        hash = string_member(*caregiver, "hash");
    } else {
        // nlohmann's default json writes an object's keys in sorted order, so "caregiver" stands
        // before "facts" and is still there when the file was cut off among its facts.
        const size_t caregiver = text.rfind("\"caregiver\"");
        if (caregiver == std::string_view::npos) return std::nullopt;
        const std::string_view tail = text.substr(caregiver);
        // Finds the quoted key, the colon after it and the next pair of quotes, and returns what
        // lies between as it stands, without undoing escapes. A break anywhere in that chain gives
        // nullopt.
        const auto value_of = [tail](std::string_view key) -> std::optional<std::string> {
            const std::string quoted = "\"" + std::string(key) + "\"";
            const size_t at = tail.find(quoted);
            if (at == std::string_view::npos) return std::nullopt;
            const size_t colon = tail.find(':', at + quoted.size());
            const size_t open = colon == std::string_view::npos ? colon : tail.find('"', colon);
            if (open == std::string_view::npos) return std::nullopt;
            const size_t close = tail.find('"', open + 1);
            if (close == std::string_view::npos) return std::nullopt;
            return std::string(tail.substr(open + 1, close - open - 1));
        };
        salt = value_of("salt");
        hash = value_of("hash");
    }
    if (!salt || !hash) return std::nullopt;
    CaregiverPin pin{*salt, *hash};
    // What the search cut out may be any text, so it counts as a number only if it has the right
    // form.
    if (!is_well_formed_pin(pin)) return std::nullopt;
    return pin;
}

}  // namespace

std::string family_export_name(int year, int month, int day) {
    char name[64];
    std::snprintf(name, sizeof name, "hwirodam-family-%04d-%02d-%02d.json", year, month, day);
    return name;
}

std::string to_base64(std::string_view bytes) { return encode_base64(bytes); }
std::optional<std::string> from_base64(std::string_view text) { return decode_base64(text); }

// Built from the folded question and the photo's bytes, so changing either gives a new name.
// store() relies on this: a new photo does not overwrite the one the current facts file names.
// photo_member() later compares the last eight digits with the bytes it reads.
std::string family_photo_name(const FamilyFact& fact) {
    return "photo-" + sha256_hex(folded_question(fact.question)).substr(0, 16) + "-" +
           sha256_hex(fact.photo).substr(0, 8) + ".png";
}

std::string family_voice_name(const FamilyFact& fact, bool question_part) {
    const FactVoice& voice = question_part ? fact.voice_question : fact.voice_fact;
    return "voice-" + sha256_hex(folded_question(fact.question)).substr(0, 16) +
           (question_part ? "-question-" : "-fact-") + sha256_hex(voice.bytes).substr(0, 8) +
           ".opus";
}

// The fallback when no VoiceCheck is given. It looks at size and declared type and does not open
// the recording.
bool looks_like_voice(const FactVoice& voice) {
    return !voice.bytes.empty() && voice.bytes.size() <= MAX_KEPT_VOICE_BYTES &&
           voice.type.rfind("audio/", 0) == 0;
}

// The fallback when no PhotoCheck is given. It wants the PNG signature at the start and the
// closing IEND chunk at the very end, so a photo cut short fails. The lengths are given explicitly
// because END begins with zero bytes, which would end an ordinary C string.
bool looks_like_kept_photo(std::string_view png) {
    static constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    static constexpr std::string_view END("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png.size() > SIGNATURE.size() + END.size() && png.size() <= MAX_KEPT_PHOTO_BYTES &&
           png.substr(0, SIGNATURE.size()) == SIGNATURE &&
           png.substr(png.size() - END.size()) == END;
}

// with_pin decides more than the PIN: true gives the device's own form, with media as file names
// and the start game; false gives the export, with media inside and neither of those. Text that is
// not valid UTF-8 gets replacement characters, where the library's default would throw.
std::string family_to_json(const FamilyRecord& record, bool with_pin) {
    json facts = json::array();
    for (const FamilyFact& fact : record.facts) facts.push_back(fact_to_json(fact, with_pin));
    json out{{"format", std::string(FAMILY_FORMAT_NAME)},
             {"version", FAMILY_FORMAT_VERSION},
             {"facts", std::move(facts)}};
    if (with_pin && record.pin) {
        out["caregiver"] = json{{"salt", record.pin->salt}, {"hash", record.pin->hash}};
    }
    if (with_pin && record.family_first) out["start_game"] = "family";
    // Korean as it is, not escaped, so the file reads as text.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Reads in two passes. The first takes the file's structure, and a fault there returns early with
// the status a new FamilyRead has. The second checks each fact by itself and sorts it into the
// record or into refused. photo_folder is the facts file's folder, or null for an export.
FamilyRead family_from_json(std::string_view text, const FactChecker& extra,
                            const fs::path* photo_folder, const PhotoCheck& photo_check,
                            const VoiceCheck& voice_check) {
    FamilyRead read;
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return read;
    // An absent or non-string "format" gives nullopt, which is unequal to the name, so it needs no
    // test of its own.
    if (string_member(root, "format") != std::string(FAMILY_FORMAT_NAME)) return read;
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer()) return read;
    // Before anything else: a newer version may have changed the rest.
    if (version->get<long long>() > FAMILY_FORMAT_VERSION) {
        read.status = FamilyReadStatus::NEWER;
        return read;
    }
    if (version->get<long long>() < 1) return read;
    const auto facts = root.find("facts");
    if (facts == root.end() || !facts->is_array()) return read;

    FamilyRecord record;
    // Photos came with the second version.
    const bool photos = version->get<long long>() >= 2;
    std::vector<int> photo_refused;
    for (const json& item : *facts) {
        std::optional<FamilyFact> fact = fact_from_json(item);
        if (!fact) return read;
        // The fact's place in the file, since facts are added one for one in this loop. Faults and
        // refusals are reported by this number.
        const int index = static_cast<int>(record.facts.size());
        if (const auto member = item.find("photo"); photos && member != item.end()) {
            PhotoMember photo = photo_member(*member, index, photo_folder, photo_check);
            if (photo.refused) photo_refused.push_back(index);
            if (photo.fault) read.photo_faults.push_back(std::move(*photo.fault));
            if (photo.bytes) fact->photo = std::move(*photo.bytes);
        }
        // A recording that cannot be taken leaves its fact in words alone.
        if (const auto member = item.find("voices"); photos && member != item.end()) {
            for (const bool question_part : {false, true}) {
                const char* key = question_part ? "question" : "fact";
                if (!member->is_object() || !member->contains(key)) continue;
                VoiceMember voice = voice_member(member->at(key), index, photo_folder, voice_check);
                // Noted beside the fact rather than against it, so a refused recording alone
                // leaves the status OK.
                if (voice.refused) read.voices_refused.push_back({index, question_part});
                if (voice.fault) read.voice_faults.push_back(std::move(*voice.fault));
                if (voice.voice) {
                    (question_part ? fact->voice_question : fact->voice_fact) =
                        std::move(*voice.voice);
                }
            }
        }
        record.facts.push_back(std::move(*fact));
    }
    if (const auto caregiver = root.find("caregiver"); caregiver != root.end()) {
        if (!caregiver->is_object()) return read;
        const auto salt = string_member(*caregiver, "salt");
        const auto hash = string_member(*caregiver, "hash");
        if (!salt || !hash) return read;
        CaregiverPin pin{*salt, *hash};
        if (!is_well_formed_pin(pin)) return read;
        record.pin = std::move(pin);
    }

    if (root.contains("start_game")) {
        const std::optional<std::string> game = string_member(root, "start_game");
        // A "start_game" that is not a string comes out as nullopt, unequal to both words, and
        // ends the read as an unknown word does.
        if (game != "family" && game != "built_in") return read;
        record.family_first = game == "family";
    }

    // Each fact is checked alone: the ones that pass stay in the record
    // even when another is refused.
    FamilyRecord passed;
    passed.pin = record.pin;
    passed.family_first = record.family_first;
    std::vector<int> passed_at;  // each passed fact's place in the file
    for (std::size_t i = 0; i < record.facts.size(); ++i) {
        std::vector<FactProblem> problems;
        // Counts the facts that passed so far, so a refused one takes no place from those after
        // it.
        if (passed.facts.size() >= MAX_FAMILY_FACTS) {
            problems.push_back({FactField::LIST, 0, "family_too_many"});
        } else {
            problems = all_problems(record.facts[i], extra);
        }
        if (std::find(photo_refused.begin(), photo_refused.end(), static_cast<int>(i)) !=
            photo_refused.end()) {
            problems.push_back({FactField::PHOTO, 0, "family_photo_damaged"});
        }
        if (problems.empty()) {
            passed.facts.push_back(trimmed(record.facts[i]));
            passed_at.push_back(static_cast<int>(i));
            continue;
        }
        // fact_index and problems describe the refused fact that stands earliest in the file; this
        // loop runs in file order, so the first one found is kept.
        if (read.fact_index < 0) {
            read.fact_index = static_cast<int>(i);
            read.problems = problems;
        }
        read.refused.push_back({static_cast<int>(i), record.facts[i], std::move(problems)});
    }
    // A later fact asking a question already asked is set aside alone too.
    while (const auto repeated = first_repeated_question(passed.facts)) {
        // Turns a place among the passed facts into a place in the file. If fact 1 of 0 to 3 was
        // refused, passed_at is 0, 2, 3, and a repeat at place 2 is fact 3 in the file.
        const int at = passed_at[*repeated];
        std::vector<FactProblem> problems{{FactField::QUESTION, 0, "family_same_question"}};
        // Repeats are found after the first pass, so one may stand earlier in the file than the
        // refusal already noted and then takes its place. For the same reason refused need not be
        // in file order.
        if (read.fact_index < 0 || at < read.fact_index) {
            read.fact_index = at;
            read.problems = problems;
        }
        read.refused.push_back(
            {at, record.facts[static_cast<std::size_t>(at)], std::move(problems)});
        passed.facts.erase(passed.facts.begin() + static_cast<std::ptrdiff_t>(*repeated));
        // Both lists must lose the same entry, or the next round would name the wrong fact. Each
        // round removes one fact, so the loop comes to an end.
        passed_at.erase(passed_at.begin() + static_cast<std::ptrdiff_t>(*repeated));
    }
    read.status = read.refused.empty() ? FamilyReadStatus::OK : FamilyReadStatus::INVALID;
    read.record = std::move(passed);
    return read;
}

FamilyStore::FamilyStore(fs::path file, FactChecker extra, PhotoCheck photo_check,
                         VoiceCheck voice_check)
    : file_(std::move(file)),
      extra_(std::move(extra)),
      photo_check_(std::move(photo_check)),
      voice_check_(std::move(voice_check)) {}

fs::path FamilyStore::photo_file(const FamilyFact& fact) const {
    return file_.parent_path() / family_photo_name(fact);
}

// Starts from an empty, writable record, and an absent file leaves it so. Otherwise there are four
// outcomes: taken whole, taken without some media, taken without some facts, or not taken.
// writable_ goes false when a newer format is found, or when a file could not be kept aside or
// rewritten, and store() then refuses to write.
void FamilyStore::load() {
    record_ = {};
    writable_ = true;
    // A copy kept aside by an earlier load stays reported: a later load of
    // the mended file finds nothing, but the caregiver has still to be told.
    // So is a photo found missing, which the rewritten file no longer names.
    const bool kept_before = (set_aside_.has_value() || notice_key_ == "family_photo_missing" ||
                              notice_key_ == "family_voice_missing") &&
                             notice_key_ != "family_file_newer";
    if (!kept_before) {
        refused_.clear();
        notice_key_.reset();
        set_aside_.reset();
    }

    photo_faults_.clear();
    const data_files::ReadResult read_file = data_files::read_whole(file_);
    if (read_file.status == data_files::ReadStatus::absent) return;
    const fs::path folder = file_.parent_path();
    const FamilyRead read = read_file.ok() ? family_from_json(read_file.text, extra_, &folder,
                                                              photo_check_, voice_check_)
                                           : FamilyRead{};
    if (read.status == FamilyReadStatus::OK && read.photo_faults.empty() &&
        read.voice_faults.empty() && read.voices_refused.empty()) {
        record_ = read.record;
        return;
    }
    if (read.status == FamilyReadStatus::OK) {
        // The fact stays in words alone; a damaged photo is kept aside for
        // whoever can mend it, and the file names only the photos it has.
        refused_.clear();
        photo_faults_ = read.photo_faults;
        // The later assignments win, so damaged outranks missing and a damaged photo outranks a
        // damaged recording. Recordings that were refused without a file at fault are reported
        // under the missing key as well.
        notice_key_ = read.photo_faults.empty() ? "family_voice_missing" : "family_photo_missing";
        set_aside_.reset();
        for (const PhotoFault& fault : read.voice_faults) {
            if (fault.missing) continue;
            notice_key_ = "family_voice_damaged_kept";
            // set_aside_ holds one path, so with several damaged files it names the last one kept.
            if (auto kept = data_files::keep_aside(folder / fault.name)) set_aside_ = kept;
        }
        for (const PhotoFault& fault : read.photo_faults) {
            if (fault.missing) continue;
            notice_key_ = "family_photo_damaged_kept";
            if (auto kept = data_files::keep_aside(folder / fault.name)) set_aside_ = kept;
        }
        record_ = read.record;
        // The facts loaded into record_ stay usable for this run if the write fails; only further
        // saving is turned off.
        if (!data_files::write_atomically(file_, family_to_json(record_, true), true)) {
            writable_ = false;
        }
        return;
    }
    refused_.clear();
    notice_key_.reset();
    set_aside_.reset();
    if (read.status == FamilyReadStatus::NEWER) {
        notice_key_ = "family_file_newer";
        // Keeps store() from replacing a newer version's file with one that lacks what this
        // version cannot read.
        writable_ = false;
        return;
    }
    if (read.status == FamilyReadStatus::INVALID) {
        // The facts that fail the checks go aside alone, with what is wrong:
        // the whole file is kept beside, and the rest and the number stay.
        set_aside_ = data_files::keep_aside_copy(file_, read_file.text);
        // The copy must exist before the file is rewritten without the refused facts, since their
        // text would otherwise be lost. If either step fails, record_ stays empty and nothing more
        // is written.
        if (!set_aside_ ||
            !data_files::write_atomically(file_, family_to_json(read.record, true), true)) {
            notice_key_ = "family_file_damaged";
            writable_ = false;
            return;
        }
        record_ = read.record;
        refused_ = read.refused;
        notice_key_ = "family_fact_set_aside";
        return;
    }
    // Damaged, unreadable, not a file, or holding a fact this version would
    // refuse: kept under another name for whoever can mend it, and a fresh
    // file begins.
    notice_key_ = "family_file_damaged";
    set_aside_ = data_files::keep_aside(file_);
    if (!set_aside_) {
        // The damaged file still stands under its own name, so a save would write over it.
        writable_ = false;
        return;
    }
    // The caregiver's number is not the facts' damage: kept when it can be
    // read, or the next person to open the area would choose a new one.
    if (std::optional<CaregiverPin> pin = pin_from_damaged(read_file.text)) {
        FamilyRecord kept;
        kept.pin = std::move(pin);
        if (data_files::write_atomically(file_, family_to_json(kept, true), true)) {
            record_ = std::move(kept);
        }
    }
}

// Takes the whole next record and makes the disk match it. On failure the media written in this
// call are removed again and record_ stays as it was, so memory and the old facts file still
// agree.
std::optional<std::string> FamilyStore::store(FamilyRecord next) {
    if (!writable_) return notice_key_ ? *notice_key_ : std::string("family_save_failed");
    const auto names = [](const FamilyRecord& record) {
        std::set<std::string> out;
        for (const FamilyFact& fact : record.facts) {
            if (!fact.photo.empty()) out.insert(family_photo_name(fact));
            if (!fact.voice_fact.empty()) out.insert(family_voice_name(fact, false));
            if (!fact.voice_question.empty()) out.insert(family_voice_name(fact, true));
        }
        return out;
    };
    // Names in before are taken to be on disk already and are not written again. Rewording a
    // question changes the names of its media, so those are written anew and the old files removed
    // at the end.
    const std::set<std::string> before = names(record_);
    const std::set<std::string> after = names(next);
    // New photos first, each under a name of its own: until the facts file
    // names them, the file on disk still reads as it did.
    std::vector<fs::path> written;
    // Touches only files written by this call. Errors while removing are ignored, since the caller
    // is told of the failed save in any case.
    const auto undo = [&] {
        std::error_code ec;
        for (const fs::path& file : written) fs::remove(file, ec);
        return std::string("family_save_failed");
    };
    for (const FamilyFact& fact : next.facts) {
        if (fact.photo.empty() || before.count(family_photo_name(fact)) > 0) continue;
        const fs::path file = photo_file(fact);
        // Two facts can give the same file name when folded question and photo agree, and one
        // write serves both.
        if (std::find(written.begin(), written.end(), file) != written.end()) continue;
        // Only the user sees the family's photos.
        if (!data_files::write_atomically(file, fact.photo, true)) return undo();
        written.push_back(file);
    }
    // Recordings likewise, private to the user.
    for (const FamilyFact& fact : next.facts) {
        for (const bool question_part : {false, true}) {
            const FactVoice& voice = question_part ? fact.voice_question : fact.voice_fact;
            if (voice.empty()) continue;
            const std::string name = family_voice_name(fact, question_part);
            const fs::path file = file_.parent_path() / name;
            if (before.count(name) > 0 ||
                std::find(written.begin(), written.end(), file) != written.end()) {
                continue;
            }
            if (!data_files::write_atomically(file, voice.bytes, true)) return undo();
            written.push_back(file);
        }
    }
    // Only the user reads the family's facts.
    if (!data_files::write_atomically(file_, family_to_json(next, true), true)) return undo();
    // A missing photo is told until the caregiver changes the facts.
    if (notice_key_ == "family_photo_missing") notice_key_.reset();
    // A photo the facts no longer name goes with its fact.
    const fs::path folder = file_.parent_path();
    // Comes after the facts file has been replaced: removed earlier, a failed write would leave
    // the old file naming photos that are gone.
    for (const std::string& name : before) {
        if (after.count(name) > 0) continue;
        std::error_code ec;
        // symlink_status does not follow links, so a link or folder under that name is left in
        // place. A file that cannot be removed does not make the save fail.
        const fs::file_status status = fs::symlink_status(folder / name, ec);
        if (!ec && fs::is_regular_file(status)) fs::remove(folder / name, ec);
    }
    record_ = std::move(next);
    return std::nullopt;
}

// Gives only the first problem's message key. Room in the list and repeated questions depend on
// the other facts and are tested by the callers.
std::optional<std::string> FamilyStore::check(const FamilyFact& fact) const {
    const std::vector<FactProblem> problems = all_problems(fact, extra_);
    if (problems.empty()) return std::nullopt;
    return problems.front().message_key;
}

// Tests the list's room first, then the fact's text, then its question against the others, so a
// full list is reported before faults in the wording. The fact is stored trimmed.
std::optional<std::string> FamilyStore::add_fact(const FamilyFact& fact) {
    if (const auto full = check_room(record_.facts)) return full->message_key;
    if (auto problem = check(fact)) return problem;
    if (const auto same = check_question_unique(fact, record_.facts, std::nullopt)) {
        return same->message_key;
    }
    FamilyRecord next = record_;
    next.facts.push_back(trimmed(fact));
    return store(std::move(next));
}

std::optional<std::string> FamilyStore::replace_fact(std::size_t index, const FamilyFact& fact) {
    if (index >= record_.facts.size()) return std::string("family_save_failed");
    if (auto problem = check(fact)) return problem;
    // The index tells the uniqueness check which fact is being replaced, where add_fact() has none
    // to name.
    if (const auto same = check_question_unique(fact, record_.facts, index)) {
        return same->message_key;
    }
    FamilyRecord next = record_;
    next.facts[index] = trimmed(fact);
    return store(std::move(next));
}

std::optional<std::string> FamilyStore::remove_fact(std::size_t index) {
    if (index >= record_.facts.size()) return std::string("family_save_failed");
    FamilyRecord next = record_;
    next.facts.erase(next.facts.begin() + static_cast<long>(index));
    return store(std::move(next));
}

// Keeps the PIN and the start game, unlike erase_all(), which stores an empty record and so drops
// both. In either case store() removes the media files that are no longer named.
std::optional<std::string> FamilyStore::erase_facts() {
    FamilyRecord next = record_;
    next.facts.clear();
    return store(std::move(next));
}

std::optional<std::string> FamilyStore::erase_all() { return store(FamilyRecord{}); }

std::optional<std::string> FamilyStore::set_pin(const CaregiverPin& pin) {
    if (!is_well_formed_pin(pin)) return std::string("family_save_failed");
    FamilyRecord next = record_;
    next.pin = pin;
    return store(std::move(next));
}

std::optional<std::string> FamilyStore::set_family_first(bool family_first) {
    FamilyRecord next = record_;
    next.family_first = family_first;
    return store(std::move(next));
}

std::string FamilyStore::export_text() const { return family_to_json(record_, false); }

// Takes an export whole or not at all: one refused fact makes the status INVALID and nothing
// changes, while load() would keep the rest. With no folder, media are read from the text itself,
// and the empty photo check falls back to looks_like_kept_photo().
std::optional<std::string> FamilyStore::import_text(std::string_view text) {
    const FamilyRead read = family_from_json(text, extra_, nullptr, {}, voice_check_);
    voices_left_out_.clear();
    switch (read.status) {
        case FamilyReadStatus::OK:
            break;
        case FamilyReadStatus::NEWER:
            return std::string("family_import_newer");
        case FamilyReadStatus::INVALID:
            return std::string("family_import_invalid");
        case FamilyReadStatus::NOT_FAMILY:
            return std::string("family_import_not_family");
    }
    // Only the facts are replaced. The PIN and start game of this device stay, whatever the
    // imported text holds.
    FamilyRecord next = record_;
    next.facts = read.record.facts;
    std::optional<std::string> failed = store(std::move(next));
    // With status OK no fact was dropped, so the indexes in voices_refused fit the stored facts as
    // well. After a failed import the list stays empty, having been cleared above.
    if (!failed) voices_left_out_ = read.voices_refused;
    return failed;
}

namespace {

// Fills in the first "{name}" and leaves a text without the mark as it was, so a translation may
// omit one.
std::string replaced(std::string text, const std::string& name, const std::string& value) {
    const std::string mark = "{" + name + "}";
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace

// Builds the caregiver's message from the store's notice key, or an empty string when there is
// none. Refused facts give their number and the first one's first problem; the name of a kept copy
// is added only when with_copy is set.
std::string family_notice_text(const FamilyStore& store, const LanguageManager& lang,
                               bool with_copy) {
    if (!store.notice_key()) return {};
    std::string notice = lang.get_text(*store.notice_key());
    if (!store.refused().empty()) {
        const RefusedFact& first = store.refused().front();
        notice = replaced(notice, "count", std::to_string(store.refused().size()));
        notice =
            replaced(notice, "problem",
                     first.problems.empty() ? std::string()
                                            : lang.get_text(first.problems.front().message_key));
    }
    if (with_copy && store.set_aside()) {
        // The name alone: the copy lies beside the facts file, and a whole
        // path would not fit the area's message line.
        const std::u8string name = store.set_aside()->filename().u8string();
        // u8string() gives UTF-8 on every platform but in char8_t, so the characters are copied
        // one by one into an ordinary string.
        notice += " " + replaced(lang.get_text("family_file_kept_at"), "name",
                                 std::string(name.begin(), name.end()));
    }
    return notice;
}

}  // namespace hwirodam
