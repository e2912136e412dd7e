#include "family/family_store.h"

#include "../shared/data_files.h"
#include "language.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json fact_to_json(const FamilyFact& fact) {
    return json{{"kind", std::string(fact_kind_key(fact.kind))},
                {"fact", fact.fact},
                {"question", fact.question},
                {"answer", fact.answer},
                {"wrong", fact.wrong}};
}

std::optional<std::string> string_member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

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
    FamilyFact out{*fact, *question, *answer, {}, *kind};
    for (const json& w : *wrong) {
        if (!w.is_string()) return std::nullopt;
        out.wrong.push_back(w.get<std::string>());
    }
    return out;
}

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
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (!root.is_discarded()) {
        if (!root.is_object()) return std::nullopt;
        const auto caregiver = root.find("caregiver");
        if (caregiver == root.end() || !caregiver->is_object()) return std::nullopt;
        salt = string_member(*caregiver, "salt");
        hash = string_member(*caregiver, "hash");
    } else {
        const size_t caregiver = text.rfind("\"caregiver\"");
        if (caregiver == std::string_view::npos) return std::nullopt;
        const std::string_view tail = text.substr(caregiver);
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
    if (!is_well_formed_pin(pin)) return std::nullopt;
    return pin;
}

}  // namespace

std::string family_export_name(int year, int month, int day) {
    char name[64];
    std::snprintf(name, sizeof name, "hwirodam-family-%04d-%02d-%02d.json", year, month, day);
    return name;
}

std::string family_to_json(const FamilyRecord& record, bool with_pin) {
    json facts = json::array();
    for (const FamilyFact& fact : record.facts) facts.push_back(fact_to_json(fact));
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

FamilyRead family_from_json(std::string_view text, const FactChecker& extra) {
    FamilyRead read;
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return read;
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
    for (const json& item : *facts) {
        std::optional<FamilyFact> fact = fact_from_json(item);
        if (!fact) return read;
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
        if (passed.facts.size() >= MAX_FAMILY_FACTS) {
            problems.push_back({FactField::LIST, 0, "family_too_many"});
        } else {
            problems = all_problems(record.facts[i], extra);
        }
        if (problems.empty()) {
            passed.facts.push_back(trimmed(record.facts[i]));
            passed_at.push_back(static_cast<int>(i));
            continue;
        }
        if (read.fact_index < 0) {
            read.fact_index = static_cast<int>(i);
            read.problems = problems;
        }
        read.refused.push_back({static_cast<int>(i), record.facts[i], std::move(problems)});
    }
    // A later fact asking a question already asked is set aside alone too.
    while (const auto repeated = first_repeated_question(passed.facts)) {
        const int at = passed_at[*repeated];
        std::vector<FactProblem> problems{{FactField::QUESTION, 0, "family_same_question"}};
        if (read.fact_index < 0 || at < read.fact_index) {
            read.fact_index = at;
            read.problems = problems;
        }
        read.refused.push_back(
            {at, record.facts[static_cast<std::size_t>(at)], std::move(problems)});
        passed.facts.erase(passed.facts.begin() + static_cast<std::ptrdiff_t>(*repeated));
        passed_at.erase(passed_at.begin() + static_cast<std::ptrdiff_t>(*repeated));
    }
    read.status = read.refused.empty() ? FamilyReadStatus::OK : FamilyReadStatus::INVALID;
    read.record = std::move(passed);
    return read;
}

FamilyStore::FamilyStore(fs::path file, FactChecker extra)
    : file_(std::move(file)), extra_(std::move(extra)) {}

void FamilyStore::load() {
    record_ = {};
    writable_ = true;
    // A copy kept aside by an earlier load stays reported: a later load of
    // the mended file finds nothing, but the caregiver has still to be told.
    const bool kept_before = set_aside_.has_value() && notice_key_ != "family_file_newer";
    if (!kept_before) {
        refused_.clear();
        notice_key_.reset();
        set_aside_.reset();
    }

    const data_files::ReadResult read_file = data_files::read_whole(file_);
    if (read_file.status == data_files::ReadStatus::absent) return;
    const FamilyRead read =
        read_file.ok() ? family_from_json(read_file.text, extra_) : FamilyRead{};
    if (read.status == FamilyReadStatus::OK) {
        record_ = read.record;
        return;
    }
    refused_.clear();
    notice_key_.reset();
    set_aside_.reset();
    if (read.status == FamilyReadStatus::NEWER) {
        notice_key_ = "family_file_newer";
        writable_ = false;
        return;
    }
    if (read.status == FamilyReadStatus::INVALID) {
        // The facts that fail the checks go aside alone, with what is wrong:
        // the whole file is kept beside, and the rest and the number stay.
        set_aside_ = data_files::keep_aside_copy(file_, read_file.text);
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

std::optional<std::string> FamilyStore::store(FamilyRecord next) {
    if (!writable_) return notice_key_ ? *notice_key_ : std::string("family_save_failed");
    // Only the user reads the family's facts.
    if (!data_files::write_atomically(file_, family_to_json(next, true), true)) {
        return std::string("family_save_failed");
    }
    record_ = std::move(next);
    return std::nullopt;
}

std::optional<std::string> FamilyStore::check(const FamilyFact& fact) const {
    const std::vector<FactProblem> problems = all_problems(fact, extra_);
    if (problems.empty()) return std::nullopt;
    return problems.front().message_key;
}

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

std::optional<std::string> FamilyStore::import_text(std::string_view text) {
    const FamilyRead read = family_from_json(text, extra_);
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
    FamilyRecord next = record_;
    next.facts = read.record.facts;
    return store(std::move(next));
}

namespace {

std::string replaced(std::string text, const std::string& name, const std::string& value) {
    const std::string mark = "{" + name + "}";
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace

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
        notice += " " + replaced(lang.get_text("family_file_kept_at"), "name",
                                 std::string(name.begin(), name.end()));
    }
    return notice;
}

}  // namespace hwirodam
