// What the answers say about each fact, folded in one row at a time so that
// the caregiver's view never needs the rows again: how often the fact was
// asked, whether its first asking in each session was answered right, the
// longest gap after which it was answered right, and when it was last asked;
// also the sessions begun on each day. The same figures as the page's.
//
// The figures are kept in a small JSON file beside the answers file, with how
// far into that file they have read: opening the view reads only the rows
// appended since. A file that was replaced or cut short, or a summary that
// cannot be read, is read again from its start, once.
#pragma once

#include "language.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// The first askings missed in a row that make a lasting change worth a word.
inline constexpr int MISSED_IN_A_ROW = 3;

struct FactFigures {
    // "built_in" or "family", as the answers file names them, and the question.
    std::string facts;
    std::string question;
    int asked = 0;
    // Of those askings, the ones answered right.
    int right = 0;
    // The sessions that asked it, those whose first asking was right, and how
    // many of the last ones in a row missed it.
    int sessions = 0;
    int right_firsts = 0;
    int missed_run = 0;
    // The last sessions that asked it (their ids; for rows from before the
    // id, their started_at), the latest last.
    std::vector<std::string> recent_sessions;
    std::optional<int> longest_right_gap;
    // The latest answered_at.
    std::string last_asked;
    friend bool operator==(const FactFigures&, const FactFigures&) = default;
};

// A lasting change: the first asking missed in the last three sessions that asked it.
bool missed_in_a_row(const FactFigures& fact);

struct AnswerSummary {
    long long answers = 0;
    // By "<facts>|<question>", as the page keys them.
    std::map<std::string, FactFigures> facts;
    // Sessions begun on each day (a day number) of the last half year before
    // the newest, counted from the answers' started_at, and the last sessions
    // rows belonged to, the latest last.
    std::map<long long, int> days;
    std::vector<std::string> recent_sessions;
    friend bool operator==(const AnswerSummary&, const AnswerSummary&) = default;
};

// The fields of one CSV record (the game's CSV rules: quotes doubled inside
// quoted fields).
std::vector<std::string> parse_csv_record(std::string_view record);

// Folds one answer row's fields into `summary`; a row with too few fields is
// left out. Only the fact's askings (targets) count for a fact.
void fold_answer(AnswerSummary& summary, const std::vector<std::string>& fields);

// The facts, the most recently asked first.
std::vector<const FactFigures*> fact_list(const AnswerSummary& summary);

// A written local date (YYYY-MM-DD...) as a day number (days since
// 1970-01-01), read as written.
std::optional<long long> day_number(std::string_view stamp);
struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};
long long days_from_civil(CivilDate date);
CivilDate civil_from_days(long long day);

struct WeekCount {
    long long from = 0;  // the week's first day
    int count = 0;
};
// Sessions in each of the `weeks` weeks that end with day `last` (seven days
// back from it), oldest first.
std::vector<WeekCount> weekly_counts(const std::map<long long, int>& days, long long last,
                                     int weeks = 12);

// The words the view and the report show, from the catalogue.
std::string full_date_text(const LanguageManager& lang, long long day);
std::string week_text(const LanguageManager& lang, long long from);
std::string period_text(const LanguageManager& lang, const std::vector<WeekCount>& weeks);
std::string count_text(const LanguageManager& lang, int count);
std::string weeks_total_text(const LanguageManager& lang, const std::vector<WeekCount>& weeks);
// The fact's figures, one part each, as the page words them.
std::vector<std::string> fact_parts(const LanguageManager& lang, const FactFigures& fact);
// `text` with each "{name}" replaced.
std::string fill_text(std::string text, const std::map<std::string, std::string>& values);

// The summary of one answers file, kept in `summary_file`.
class AnswerSummaryStore {
  public:
    AnswerSummaryStore(std::filesystem::path answers_file, std::filesystem::path summary_file);

    // Brings the figures up to the answers file as it is now and saves them
    // when they changed. The saved summary is read on the first call only.
    const AnswerSummary& refresh();
    const AnswerSummary& summary() const { return summary_; }
    const std::filesystem::path& answers_file() const { return answers_file_; }
    const std::filesystem::path& summary_file() const { return summary_file_; }

    // What the last refresh did, for tests and the benchmark.
    struct Refresh {
        bool loaded_saved = false;
        bool rebuilt = false;
        std::uintmax_t bytes_read = 0;
        bool saved = false;
    };
    const Refresh& last_refresh() const { return last_; }

    // The summary file's format, to check it.
    static constexpr const char* FORMAT = "hwirodam-answer-summary";
    // 3: each fact's right answers, so a summary before them is read again from the rows.
    static constexpr int VERSION = 3;

  private:
    void load_saved();
    void start_over();
    bool still_growing(std::uintmax_t size) const;
    std::string file_bytes(std::uintmax_t from, std::uintmax_t to) const;
    bool save() const;

    std::filesystem::path answers_file_;
    std::filesystem::path summary_file_;
    bool loaded_ = false;
    AnswerSummary summary_;
    // Whole records read so far end there; copies of the bytes at the file's
    // start and just before, to tell a file that grew from one replaced.
    std::uintmax_t upto_ = 0;
    std::string head_;
    std::string tail_;
    bool header_read_ = false;
    Refresh last_;
};

std::string answer_summary_file_name(const std::string& game_key);

}  // namespace hwirodam
