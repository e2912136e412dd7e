/*
 * Turns a training record into JSON text and back, and keeps it current in memory and, when a path
 * was given, on disk. Reading is strict: a missing key, a wrong type or an impossible count
 * anywhere makes the whole text damaged, so no half-read record gets out. The store's load decides
 * whether later saves may write, and its store method obeys that decision. The two caregiver
 * actions at the end copy the current record, change the copy and pass it to store, so they share
 * its saving and error keys.
 */
#include "family/training_store.h"

#include "../shared/data_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An unset opening answer is written as null, not left out, because sheet_from_json refuses a
// sheet without that key.
json sheet_to_json(const SessionSheet& s) {
    return json{{"day", s.day},
                {"opening", s.opening_right ? json(*s.opening_right) : json(nullptr)},
                {"longest_right_s", s.longest_right_s},
                {"asked", s.asked},
                {"right", s.right},
                {"missed_s", s.missed_s}};
}

json fact_to_json(const FactTraining& t) {
    json sessions = json::array();
    for (const SessionSheet& s : t.sessions) sessions.push_back(sheet_to_json(s));
    return json{{"question", t.question},
                {"answer", t.answer},
                {"stage", std::string(training_stage_key(t.stage))},
                {"right_days", t.right_days},
                {"learned_day", t.learned_day ? json(*t.learned_day) : json(nullptr)},
                {"checks_done", t.checks_done},
                {"sessions", std::move(sessions)}};
}

// Holds for signed and unsigned integers, but not for 3.0 or "3". Callers check with this before
// item["key"], since reading an absent key from a const json object is undefined.
bool is_int(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer();
}

// One item that is not an integer refuses the whole list. An empty array is valid and gives an
// empty list, which is different from nullopt.
std::optional<std::vector<long long>> int_list(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::nullopt;
    std::vector<long long> out;
    for (const json& item : *found) {
        if (!item.is_number_integer()) return std::nullopt;
        out.push_back(item.get<long long>());
    }
    return out;
}

// Works in two steps: all keys and types are checked first, and only then are values read, so the
// conversions meet the types they expect.
std::optional<SessionSheet> sheet_from_json(const json& item) {
    if (!item.is_object() || !is_int(item, "day") || !is_int(item, "longest_right_s") ||
        !is_int(item, "asked") || !is_int(item, "right")) {
        return std::nullopt;
    }
    const auto opening = item.find("opening");
    const auto missed = int_list(item, "missed_s");
    if (opening == item.end() || !(opening->is_null() || opening->is_boolean()) || !missed) {
        return std::nullopt;
    }
    SessionSheet s;
    s.day = item["day"].get<long long>();
    // Three states are kept apart: true, false, and null, which leaves the answer unset.
    if (opening->is_boolean()) s.opening_right = opening->get<bool>();
    s.longest_right_s = item["longest_right_s"].get<int>();
    s.asked = item["asked"].get<int>();
    s.right = item["right"].get<int>();
    for (long long m : *missed) s.missed_s.push_back(static_cast<int>(m));
    // The right answers are among those asked: asked 5 with right 5 passes, asked 5 with right 6
    // is refused.
    if (s.asked < 0 || s.right < 0 || s.right > s.asked) return std::nullopt;
    return s;
}

// Reads what fact_to_json writes. A refusal here, even for a single bad sheet, makes
// training_from_json refuse the whole text.
std::optional<FactTraining> fact_from_json(const json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto question = item.find("question");
    const auto answer = item.find("answer");
    const auto stage = item.find("stage");
    const auto learned = item.find("learned_day");
    const auto days = int_list(item, "right_days");
    const auto sessions = item.find("sessions");
    if (question == item.end() || !question->is_string() || answer == item.end() ||
        !answer->is_string() || stage == item.end() || !stage->is_string() || !days ||
        learned == item.end() || !(learned->is_null() || learned->is_number_integer()) ||
        !is_int(item, "checks_done") || sessions == item.end() || !sessions->is_array()) {
        return std::nullopt;
    }
    // The stage is stored as a text key, so a key that names no known stage refuses the fact
    // instead of falling back to some default.
    const std::optional<TrainingStage> kind = training_stage_from_key(stage->get<std::string>());
    if (!kind) return std::nullopt;
    FactTraining t;
    t.question = question->get<std::string>();
    t.answer = answer->get<std::string>();
    t.stage = *kind;
    t.right_days = *days;
    if (learned->is_number_integer()) t.learned_day = learned->get<long long>();
    t.checks_done = item["checks_done"].get<int>();
    // A learned fact must carry the day it was learned; the other stages may have null there.
    if (t.stage == TrainingStage::Learned && !t.learned_day) return std::nullopt;
    for (const json& s : *sessions) {
        std::optional<SessionSheet> sheet = sheet_from_json(s);
        if (!sheet) return std::nullopt;
        t.sessions.push_back(std::move(*sheet));
    }
    return t;
}

json chosen_to_json(const std::vector<FactKey>& chosen) {
    json out = json::array();
    for (const FactKey& key : chosen) {
        out.push_back(json{{"question", key.question}, {"answer", key.answer}});
    }
    return out;
}

}  // namespace

std::string training_to_json(const TrainingRecord& record) {
    json facts = json::array();
    for (const FactTraining& t : record.facts) facts.push_back(fact_to_json(t));
    const json out{{"format", std::string(TRAINING_FORMAT_NAME)},
                   {"version", TRAINING_FORMAT_VERSION},
                   {"session_minutes", record.session_minutes},
                   {"chosen", chosen_to_json(record.chosen)},
                   {"facts", std::move(facts)}};
    // Indented by two spaces. With the replace handler, broken UTF-8 in a question or answer
    // becomes the replacement character; the default handler would throw and the save would be
    // lost.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The result starts as DAMAGED, so every early return reports damage unless the status was changed
// first.
TrainingRead training_from_json(std::string_view text) {
    TrainingRead read;
    // With exceptions turned off, bad syntax gives a discarded value, which the next line catches.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return read;
    const auto format = root.find("format");
    // A format that is not a string simply compares unequal, so it needs no type check of its own.
    if (format == root.end() || *format != std::string(TRAINING_FORMAT_NAME)) return read;
    if (!is_int(root, "version")) return read;
    // Read as long long so that a huge version is not cut down: 4294967297 would become 1 in a
    // 32-bit int and pass as a known version.
    const long long version = root["version"].get<long long>();
    // Before anything else: a newer version may have changed the rest.
    if (version > TRAINING_FORMAT_VERSION) {
        read.status = TrainingReadStatus::NEWER;
        return read;
    }
    if (version < 1 || !is_int(root, "session_minutes")) return read;
    const auto chosen = root.find("chosen");
    const auto facts = root.find("facts");
    if (chosen == root.end() || !chosen->is_array() || facts == root.end() || !facts->is_array()) {
        return read;
    }
    TrainingRecord record;
    // The stored length goes through valid_session_minutes instead of being refused, so a length
    // the area does not offer does not cost the caregiver the whole record.
    record.session_minutes = valid_session_minutes(root["session_minutes"].get<int>());
    for (const json& c : *chosen) {
        const auto question = c.is_object() ? c.find("question") : c.end();
        const auto answer = c.is_object() ? c.find("answer") : c.end();
        if (!c.is_object() || question == c.end() || !question->is_string() || answer == c.end() ||
            !answer->is_string()) {
            return read;
        }
        record.chosen.push_back(FactKey{question->get<std::string>(), answer->get<std::string>()});
    }
    for (const json& item : *facts) {
        std::optional<FactTraining> t = fact_from_json(item);
        if (!t) return read;
        record.facts.push_back(std::move(*t));
    }
    read.status = TrainingReadStatus::OK;
    read.record = std::move(record);
    return read;
}

// "home/facts.json" gives "home/family_training.json". An empty path still gives
// "family_training.json", so a caller who wants a store in memory only must pass the store an
// empty path itself.
fs::path training_file_for(const fs::path& facts_file) {
    return facts_file.parent_path() / "family_training.json";
}

// Nothing is read here; the record stays at its defaults until load or load_text is called.
TrainingStore::TrainingStore(fs::path file) : file_(std::move(file)) {}

void TrainingStore::load() {
    // Without a file the record lives as long as the store does.
    if (file_.empty()) return;
    // Cleared first, so a second load carries over no record, notice or write block from the one
    // before.
    record_ = {};
    notice_key_.reset();
    set_aside_.reset();
    writable_ = true;

    const data_files::ReadResult read_file = data_files::read_whole(file_);
    if (read_file.status == data_files::ReadStatus::absent) return;
    // A file that exists but cannot be read gets a default TrainingRead, whose status is DAMAGED,
    // and so takes the same path as broken JSON.
    const TrainingRead read = read_file.ok() ? training_from_json(read_file.text) : TrainingRead{};
    if (read.status == TrainingReadStatus::OK) {
        record_ = read.record;
        return;
    }
    if (read.status == TrainingReadStatus::NEWER) {
        notice_key_ = "training_file_newer";
        writable_ = false;
        return;
    }
    // Damaged, unreadable or not a file: kept under another name for whoever
    // can mend it, and training begins anew.
    notice_key_ = "training_file_damaged";
    set_aside_ = data_files::keep_aside(file_);
    // If the old file could not be moved aside, it is still the only copy, and a save would
    // replace it; writing stays off until the next load.
    if (!set_aside_) writable_ = false;
}

std::optional<std::string> TrainingStore::load_text(std::string_view text) {
    record_ = {};
    notice_key_.reset();
    writable_ = true;
    if (text.empty()) return std::nullopt;
    const TrainingRead read = training_from_json(text);
    if (read.status == TrainingReadStatus::OK) {
        record_ = read.record;
    } else if (read.status == TrainingReadStatus::NEWER) {
        notice_key_ = "training_file_newer";
        writable_ = false;
    } else {
        notice_key_ = "training_file_damaged";
    }
    return notice_key_;
}

// Memory is updated before anything can fail. When writing is off, each call returns the notice
// left by the load, so the caller hears the reason every time.
std::optional<std::string> TrainingStore::store(const TrainingRecord& next) {
    record_ = next;
    if (!writable_) return notice_key_ ? *notice_key_ : std::string("training_save_failed");
    if (file_.empty()) return std::nullopt;
    if (!data_files::write_atomically(file_, training_to_json(next), true)) {
        notice_key_ = "training_save_failed";
        return notice_key_;
    }
    // A successful save takes back only the notice of a failed save; one about a damaged file
    // stays for the caregiver to see.
    if (notice_key_ == "training_save_failed") notice_key_.reset();
    return std::nullopt;
}

std::optional<std::string> toggle_in_training(TrainingStore& training,
                                              const std::vector<FactEntry>& facts,
                                              std::size_t fact) {
    // An index past the end changes nothing and returns nullopt, the same answer as success.
    if (fact >= facts.size()) return std::nullopt;
    TrainingRecord record = training.record();
    // The default choice made explicit, then changed.
    std::vector<FactKey> chosen;
    // The keys are rebuilt from the current facts, so a chosen key that matches none of them is
    // dropped at the next successful toggle.
    for (std::size_t i : facts_in_training(facts, record)) chosen.push_back(fact_key(facts[i]));
    const auto at = std::find(chosen.begin(), chosen.end(), fact_key(facts[fact]));
    // Taking out is tested first, so neither a learned fact nor a full list can stop a fact from
    // leaving training. The limits below apply only to adding.
    if (at != chosen.end()) {
        chosen.erase(at);
    } else if (is_learned(record, facts[fact])) {
        return "caregiver_already_learned";
    } else if (chosen.size() >= MAX_FACTS_IN_TRAINING) {
        return "caregiver_training_full";
    } else {
        chosen.push_back(fact_key(facts[fact]));
    }
    record.chosen = chosen;
    return training.store(record);
}

std::optional<std::string> store_session_minutes(TrainingStore& training, int minutes) {
    // Only a length the area offers.
    if (valid_session_minutes(minutes) != minutes) return std::nullopt;
    // A full copy, because store replaces the whole record; the facts and choices must travel
    // along with the new length.
    TrainingRecord record = training.record();
    record.session_minutes = minutes;
    return training.store(record);
}

}  // namespace hwirodam
