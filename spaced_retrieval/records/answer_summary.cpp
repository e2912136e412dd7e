/*
 * Folds the rows of a CSV answers file into running figures per day and per question, and turns
 * those figures into short texts through language templates. A refresh continues from the byte
 * where the last one stopped: it splits the new bytes into whole records, parses each one and
 * folds it into the summary, then saves the summary with its position as JSON. Before continuing,
 * it compares bytes kept from the answers file's start and from just before that position; a
 * mismatch means counting again from the first row. Each row must be folded once and in file
 * order, because the counts add up and the runs depend on what came before.
 */
#include "records/answer_summary.h"
#include "../shared/csv_cells.h"
#include "../shared/data_files.h"

#include "family/family_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The answers file's columns, as the game names them.
enum Column : std::size_t {
    STARTED_AT = 0,
    ANSWERED_AT = 1,
    KIND = 4,
    FACTS_COL = 5,
    QUESTION = 6,
    CORRECT = 8,
    GAP = 9,
    // Exists only in the longer rows, so the row's size is checked before this index is used. The
    // other indices lie below PREVIOUS_FIELDS and fit both lengths.
    SESSION = 11,
};
// The columns before the session's id was written, and the present ones.
constexpr std::size_t PREVIOUS_FIELDS = 11;
constexpr std::size_t FIELDS = 14;

// Half a year of days: the view's twelve weeks, with room for a clock or
// rows a little out of order.
constexpr long long KEPT_DAYS = 183;

// Bytes kept from the file's start and from just before where the reading
// stopped.
constexpr std::uintmax_t WINDOW = 256;

// The nine-digit limit keeps std::stoi in fold_answer from overflowing an int (999999999 fits),
// and refusing empty text keeps it from throwing.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kept bytes are cut at a byte count, possibly inside a multi-byte character, and JSON strings
// must be valid UTF-8; hex carries them through unchanged.
std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that a byte above 127 shifts to an index of 8 to 15 and not to a negative one.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Undoes to_hex. An odd length or any character outside 0-9 and a-f, capitals included, gives
// nothing, and load_saved then drops the saved summary; empty text is valid and gives no bytes.
std::optional<std::string> from_hex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]);
        const int lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Two copies playing at once interleave their rows: a session is new when
// none of the last few seen was it. Notes `session` as the latest.
constexpr std::size_t RECENT_SESSIONS = 16;
constexpr std::size_t RECENT_FACT_SESSIONS = 4;

// The list runs from oldest to latest. A session seen again moves to the back, so one still in
// play is not pushed out: with keep 4, a b c d becomes b c d a on seeing a, then c d a e on seeing
// e. A session already pushed out counts as new.
bool seen_lately(std::vector<std::string>& recent, const std::string& session, std::size_t keep) {
    const auto found = std::find(recent.begin(), recent.end(), session);
    const bool seen = found != recent.end();
    if (seen) {
        recent.erase(found);
    }
    recent.push_back(session);
    if (recent.size() > keep) {
        recent.erase(recent.begin());
    }
    return seen;
}

// Where the record that begins at `at` ends (after its line end), or npos
// when it has no line end yet.
std::size_t record_end(const std::string& bytes, std::size_t at) {
    bool quoted = false;
    for (std::size_t i = at; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') {
            // A doubled quote inside a field flips this twice and so changes nothing, which is why
            // escapes need no case of their own. The count is only right when `at` is the start of
            // a record.
            quoted = !quoted;
        } else if (!quoted && c == '\n') {
            return i + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

// The run grows by a session's first answer to the question, so several misses within one session
// count once.
bool missed_in_a_row(const FactFigures& fact) { return fact.missed_run >= MISSED_IN_A_ROW; }

// Splits one record and undoes its quoting: "a ""b""",c gives the fields a "b" and c. There is at
// least one field, even for an empty record, and a line end inside quotes stays part of its field.
std::vector<std::string> parse_csv_record(std::string_view record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            // Tested before the single quote below, which would otherwise end the field at the
            // first half of an escaped quote.
            if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\r' || c == '\n') {
            break;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

void fold_answer(AnswerSummary& summary, const std::vector<std::string>& cells) {
    // Rows of any other length, such as a blank line with its single empty field, are left out of
    // every figure.
    if (cells.size() != FIELDS && cells.size() != PREVIOUS_FIELDS) {
        return;
    }
    std::vector<std::string> r;
    r.reserve(cells.size());
    for (const std::string& cell : cells) {
        r.push_back(inert_cell_value(cell));
    }
    summary.answers += 1;
    // A session is its id; rows written before there was one, its start.
    const std::string& session =
        r.size() > SESSION && !r[SESSION].empty() ? r[SESSION] : r[STARTED_AT];
    // A day counts sessions, not answers. The session is noted even when its start cannot be read
    // as a date; it then adds to no day.
    if (!seen_lately(summary.recent_sessions, session, RECENT_SESSIONS)) {
        if (const std::optional<long long> day = day_number(r[STARTED_AT])) {
            summary.days[*day] += 1;
            // Only the weeks before the newest day are ever shown: the kept
            // file stays as small after years of play as after one.
            const long long keep_from = summary.days.rbegin()->first - KEPT_DAYS;
            // With day 20000 as the newest, days before 19817 go. A late row from further back
            // than that is added above and dropped again here.
            summary.days.erase(summary.days.begin(), summary.days.lower_bound(keep_from));
        }
    }
    // Other kinds of question count as answers and towards the days, but have no figures of their
    // own.
    if (r[KIND] != "target") {
        return;
    }
    // load_saved builds its keys the same way; if the two differed, rows read after a restart
    // would open a second entry for the same question.
    const std::string key = r[FACTS_COL] + "|" + r[QUESTION];
    auto [it, fresh] = summary.facts.try_emplace(key);
    FactFigures& fact = it->second;
    if (fresh) {
        fact.facts = r[FACTS_COL];
        fact.question = r[QUESTION];
    }
    const bool right = r[CORRECT] == "1";
    fact.asked += 1;
    fact.right += right ? 1 : 0;
    // Only the first answer in a session moves these three figures; repeats change just asked and
    // right. Wrong then right in one session and wrong in the next gives asked 3, right 1,
    // sessions 2, right_firsts 0 and missed_run 2.
    if (!seen_lately(fact.recent_sessions, session, RECENT_FACT_SESSIONS)) {
        fact.sessions += 1;
        fact.right_firsts += right ? 1 : 0;
        fact.missed_run = right ? 0 : fact.missed_run + 1;
    }
    if (right && all_digits(r[GAP])) {
        const int gap = std::stoi(r[GAP]);
        if (!fact.longest_right_gap || gap > *fact.longest_right_gap) {
            fact.longest_right_gap = gap;
        }
    }
    // Compared as text, which follows time as long as the stamps are written year first with fixed
    // widths.
    if (r[ANSWERED_AT] > fact.last_asked) {
        fact.last_asked = r[ANSWERED_AT];
    }
}

// Latest asked first; equal stamps keep the order of summary.facts. The pointers lead into the
// summary itself, so they must not be used after it is replaced or destroyed.
std::vector<const FactFigures*> fact_list(const AnswerSummary& summary) {
    std::vector<const FactFigures*> list;
    list.reserve(summary.facts.size());
    for (const auto& [key, fact] : summary.facts) list.push_back(&fact);
    std::stable_sort(list.begin(), list.end(), [](const FactFigures* a, const FactFigures* b) {
        return a->last_asked > b->last_asked;
    });
    return list;
}

// Howard Hinnant's days-from-civil, on the proleptic Gregorian calendar.
long long days_from_civil(CivilDate date) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    const long long y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates towards zero; the 399 makes it round down for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (date.month + 9) % 12;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const long long doy = (153 * mp + 2) / 5 + date.day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era 4 and
    // doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, through the same 400-year eras and March-based years.
CivilDate civil_from_days(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes the leap days out before dividing. The era's last day, 146096, gives (146096 - 100 + 4
    // - 1) / 365 = 399, where a plain division would give year 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), m, d};
}

// Reads YYYY-MM-DD from the first ten characters and ignores what follows, so a stamp with a time
// works too. Shorter text or other separators give nothing.
std::optional<long long> day_number(std::string_view s) {
    const auto digits = [&](std::size_t from, std::size_t n) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const std::optional<int> y = digits(0, 4);
    const std::optional<int> m = digits(5, 2);
    const std::optional<int> d = digits(8, 2);
    // The separators are looked at only once all digits were found, which proves that the text
    // reaches index 9.
    if (!y || !m || !d || s[4] != '-' || s[7] != '-') {
        return std::nullopt;
    }
    // As the page's Date.UTC: an overflowing month or day rolls over.
    const long long months = static_cast<long long>(*y) * 12 + (*m - 1);
    // Month 13 of 2024 gives 24300 months, which is January 2025; month 00 gives December 2023.
    const long long year = months >= 0 ? months / 12 : (months - 11) / 12;
    const int month = static_cast<int>(months - year * 12) + 1;
    // The day is added to the first of the month, so 2023-02-30 becomes 2 March.
    return days_from_civil({static_cast<int>(year), month, 1}) + (*d - 1);
}

// Oldest week first, the final one ending on `last`: for last 100 and two weeks, days 87 to 93 and
// 94 to 100. A week without sessions still gets an entry, with count 0.
std::vector<WeekCount> weekly_counts(const std::map<long long, int>& days, long long last,
                                     int weeks) {
    std::vector<WeekCount> out;
    for (int w = weeks - 1; w >= 0; --w) {
        const long long from = last - static_cast<long long>(w) * 7 - 6;
        int n = 0;
        for (auto it = days.lower_bound(from); it != days.end() && it->first < from + 7; ++it) {
            n += it->second;
        }
        out.push_back({from, n});
    }
    return out;
}

// The search goes on behind the inserted value, so a value that contains its own mark cannot loop
// forever. Marks without a value stay in the text.
std::string fill_text(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + name + "}";
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

std::string full_date_text(const LanguageManager& lang, long long day) {
    const CivilDate d = civil_from_days(day);
    return fill_text(lang.get_text("records_date"), {{"year", std::to_string(d.year)},
                                                     {"month", std::to_string(d.month)},
                                                     {"day", std::to_string(d.day)}});
}

std::string week_text(const LanguageManager& lang, long long from) {
    const CivilDate d = civil_from_days(from);
    return fill_text(lang.get_text("records_week"),
                     {{"month", std::to_string(d.month)}, {"day", std::to_string(d.day)}});
}

// A week holds only its first day, so the period ends six days after the last one begins.
std::string period_text(const LanguageManager& lang, const std::vector<WeekCount>& weeks) {
    if (weeks.empty()) {
        return {};
    }
    return fill_text(lang.get_text("records_period"),
                     {{"from", full_date_text(lang, weeks.front().from)},
                      {"to", full_date_text(lang, weeks.back().from + 6)}});
}

std::string count_text(const LanguageManager& lang, int count) {
    return fill_text(lang.get_text("records_count"), {{"count", std::to_string(count)}});
}

std::string weeks_total_text(const LanguageManager& lang, const std::vector<WeekCount>& weeks) {
    int total = 0;
    int most = 0;
    for (const WeekCount& w : weeks) {
        total += w.count;
        most = std::max(most, w.count);
    }
    return fill_text(lang.get_text("records_weeks_total"), {{"weeks", std::to_string(weeks.size())},
                                                            {"total", std::to_string(total)},
                                                            {"most", std::to_string(most)}});
}

std::vector<std::string> fact_parts(const LanguageManager& lang, const FactFigures& fact) {
    // Shown as it was written when it cannot be read as a date.
    std::string last = fact.last_asked;
    if (const std::optional<long long> day = day_number(fact.last_asked)) {
        last = full_date_text(lang, *day);
    }
    return {
        // Right of asked; how many questions came between says nothing to a caregiver.
        fill_text(lang.get_text("sheet_right_of_asked"),
                  {{"asked", std::to_string(fact.asked)}, {"right", std::to_string(fact.right)}}),
        fill_text(lang.get_text("records_firsts"), {{"sessions", std::to_string(fact.sessions)},
                                                    {"right", std::to_string(fact.right_firsts)}}),
        fill_text(lang.get_text("records_last"), {{"date", last}}),
    };
}

std::string answer_summary_file_name(const std::string& game_key) {
    return game_key + "_answers_summary.json";
}

// ---- The kept summary ------------------------------------------------------

AnswerSummaryStore::AnswerSummaryStore(fs::path answers_file, fs::path summary_file)
    : answers_file_(std::move(answers_file)), summary_file_(std::move(summary_file)) {}

// These belong together: a position kept with an empty summary would skip the rows before it for
// good.
void AnswerSummaryStore::start_over() {
    summary_ = AnswerSummary{};
    upto_ = 0;
    head_.clear();
    tail_.clear();
    header_read_ = false;
}

void AnswerSummaryStore::load_saved() {
    start_over();
    const data_files::ReadResult read = data_files::read_whole(summary_file_);
    if (read.status == data_files::ReadStatus::not_a_file ||
        read.status == data_files::ReadStatus::unreadable) {
        // Made again from the rows; moved out of the way so it can be saved.
        data_files::keep_aside(summary_file_);
    }
    if (!read.ok()) {
        return;
    }
    const std::string& text = read.text;
    // Anything but a whole summary of this version is read again from the rows.
    try {
        const json j = json::parse(text);
        if (j.at("format").get<std::string>() != FORMAT || j.at("version").get<int>() != VERSION) {
            return;
        }
        // Filled apart from the members, so a value that is missing or of the wrong type leaves no
        // half-read summary behind.
        AnswerSummary s;
        s.answers = j.at("answers").get<long long>();
        s.recent_sessions = j.at("recent_sessions").get<std::vector<std::string>>();
        for (const json& d : j.at("days")) {
            s.days[d.at(0).get<long long>()] = d.at(1).get<int>();
        }
        for (const json& f : j.at("facts")) {
            FactFigures fact;
            fact.facts = f.at("facts").get<std::string>();
            fact.question = f.at("question").get<std::string>();
            fact.asked = f.at("asked").get<int>();
            fact.right = f.at("right").get<int>();
            fact.sessions = f.at("sessions").get<int>();
            fact.right_firsts = f.at("right_firsts").get<int>();
            fact.missed_run = f.at("missed_run").get<int>();
            fact.recent_sessions = f.at("recent_sessions").get<std::vector<std::string>>();
            if (!f.at("longest_right_gap").is_null()) {
                fact.longest_right_gap = f.at("longest_right_gap").get<int>();
            }
            fact.last_asked = f.at("last_asked").get<std::string>();
            s.facts[fact.facts + "|" + fact.question] = std::move(fact);
        }
        const std::optional<std::string> head = from_hex(j.at("head").get<std::string>());
        const std::optional<std::string> tail = from_hex(j.at("tail").get<std::string>());
        const auto upto = j.at("upto").get<std::uintmax_t>();
        // Windows longer than the part already read cannot be genuine, and still_growing would
        // subtract below zero in unsigned arithmetic.
        if (!head || !tail || head->size() > upto || tail->size() > upto) {
            return;
        }
        summary_ = std::move(s);
        upto_ = upto;
        head_ = *head;
        tail_ = *tail;
        // This can still throw after the members above were set; the handler then clears them
        // again.
        header_read_ = j.at("header_read").get<bool>();
        last_.loaded_saved = true;
    } catch (const std::exception&) {
        start_over();
    }
}

// A failed read looks like no bytes: it fails the comparison with a kept window that is not empty,
// and gives refresh no rows.
std::string AnswerSummaryStore::file_bytes(std::uintmax_t from, std::uintmax_t to) const {
    return data_files::read_part(answers_file_, from, to).value_or(std::string());
}

// A file shorter than the position was cut or replaced. Otherwise the bytes at its start and just
// before the position must be the ones kept.
bool AnswerSummaryStore::still_growing(std::uintmax_t size) const {
    if (size < upto_) {
        return false;
    }
    return file_bytes(0, head_.size()) == head_ && file_bytes(upto_ - tail_.size(), upto_) == tail_;
}

const AnswerSummary& AnswerSummaryStore::refresh() {
    // Cleared before load_saved, which notes its success here.
    last_ = Refresh{};
    if (!loaded_) {
        loaded_ = true;
        load_saved();
    }
    std::error_code ec;
    // A missing file counts as empty, so figures from earlier rows are started over; an error in
    // asking leaves them as they are.
    const std::uintmax_t size =
        fs::exists(answers_file_, ec) ? fs::file_size(answers_file_, ec) : 0;
    if (ec) {
        return summary_;
    }
    if (!still_growing(size)) {
        start_over();
        last_.rebuilt = true;
    }
    // Taken after the possible start over, so that a rebuild reads from byte 0.
    const std::uintmax_t from = upto_;
    const std::string bytes = file_bytes(from, size);
    last_.bytes_read = bytes.size();
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = record_end(bytes, at);
        // A last row still without its line end is left for the next refresh: after 1000 bytes, a
        // whole row of 50 and the first 20 bytes of another move the position to 1050.
        if (end == std::string::npos) {
            break;
        }
        const std::vector<std::string> fields =
            parse_csv_record(std::string_view(bytes).substr(at, end - at));
        // The first whole record holds the column names. The flag is saved too, so continuing
        // after a restart does not skip an answer.
        if (!header_read_) {
            header_read_ = true;
        } else {
            fold_answer(summary_, fields);
        }
        at = end;
    }
    // A rebuild is saved even when it finds no rows, so that the old summary does not stay on
    // disk.
    const bool moved = at > 0 || last_.rebuilt;
    upto_ = from + at;
    if (moved) {
        // Cut at the new position, so upto_ is set first. At 1000 the windows are bytes 0 to 256
        // and 744 to 1000; below 256 both cover everything read.
        head_ = file_bytes(0, std::min(upto_, WINDOW));
        tail_ = file_bytes(upto_ - std::min(upto_, WINDOW), upto_);
        last_.saved = save();
    }
    return summary_;
}

// Names and shapes must match what load_saved reads, since a missing or mistyped value there
// discards the whole summary.
bool AnswerSummaryStore::save() const {
    json facts = json::array();
    for (const auto& [key, f] : summary_.facts) {
        facts.push_back({{"facts", f.facts},
                         {"question", f.question},
                         {"asked", f.asked},
                         {"right", f.right},
                         {"sessions", f.sessions},
                         {"right_firsts", f.right_firsts},
                         {"missed_run", f.missed_run},
                         {"recent_sessions", f.recent_sessions},
                         {"longest_right_gap",
                          f.longest_right_gap ? json(*f.longest_right_gap) : json(nullptr)},
                         {"last_asked", f.last_asked}});
    }
    json days = json::array();
    // Kept as pairs of day and count, because the keys of a JSON object could only be text.
    for (const auto& [day, count] : summary_.days) days.push_back({day, count});
    const json j = {{"format", FORMAT},
                    {"version", VERSION},
                    {"upto", upto_},
                    {"head", to_hex(head_)},
                    {"tail", to_hex(tail_)},
                    {"header_read", header_read_},
                    {"answers", summary_.answers},
                    {"recent_sessions", summary_.recent_sessions},
                    {"days", days},
                    {"facts", facts}};
    // A question with broken bytes is kept with replacement characters.
    return data_files::write_atomically(
        summary_file_, j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", true);
}

}  // namespace hwirodam
