#include "family/family_store.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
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

// The first name beside `file` that nothing has taken yet.
std::optional<fs::path> free_aside_name(const fs::path& file) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = file;
        candidate += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (!fs::exists(candidate, ec) && !ec) return candidate;
    }
    return std::nullopt;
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

    read.status = FamilyReadStatus::INVALID;
    if (record.facts.size() > MAX_FAMILY_FACTS) {
        read.fact_index = static_cast<int>(MAX_FAMILY_FACTS);
        read.problems.push_back({FactField::LIST, 0, "family_too_many"});
        return read;
    }
    for (std::size_t i = 0; i < record.facts.size(); ++i) {
        std::vector<FactProblem> problems = all_problems(record.facts[i], extra);
        if (!problems.empty()) {
            read.fact_index = static_cast<int>(i);
            read.problems = std::move(problems);
            return read;
        }
        record.facts[i] = trimmed(record.facts[i]);
    }
    if (const auto repeated = first_repeated_question(record.facts)) {
        read.fact_index = static_cast<int>(*repeated);
        read.problems.push_back({FactField::QUESTION, 0, "family_same_question"});
        return read;
    }
    read.status = FamilyReadStatus::OK;
    read.record = std::move(record);
    return read;
}

FamilyStore::FamilyStore(fs::path file, FactChecker extra)
    : file_(std::move(file)), extra_(std::move(extra)) {}

void FamilyStore::load() {
    record_ = {};
    notice_key_.reset();
    set_aside_.reset();
    writable_ = true;

    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        // Could not even tell: leave whatever may be there alone.
        if (ec) writable_ = false;
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const bool read_whole = in.good() || in.eof();
    in.close();

    const FamilyRead read = read_whole ? family_from_json(text, extra_) : FamilyRead{};
    if (read.status == FamilyReadStatus::OK) {
        record_ = read.record;
        return;
    }
    if (read.status == FamilyReadStatus::NEWER) {
        notice_key_ = "family_file_newer";
        writable_ = false;
        return;
    }
    // Damaged, or holding a fact this version would refuse: kept under
    // another name for whoever can mend it, and a fresh file begins.
    notice_key_ = "family_file_damaged";
    const std::optional<fs::path> aside = free_aside_name(file_);
    if (aside) fs::rename(file_, *aside, ec);
    if (!aside || ec) {
        writable_ = false;
        return;
    }
    set_aside_ = aside;
}

std::optional<std::string> FamilyStore::store(FamilyRecord next) {
    if (!writable_) return notice_key_ ? *notice_key_ : std::string("family_save_failed");
    if (!replace_file_atomically(file_, family_to_json(next, true))) {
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

}  // namespace hwirodam
