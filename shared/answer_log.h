// One CSV row per answer, appended beside the session file to
// <log_dir>/<game_key>_answers.csv with the session file's CSV rules. Each
// row carries its session's id and started_at; rows of files made before the
// id was written have only the start.
#pragma once

#include "pending_rows.h"
#include "session_log_files.h"
#include "shared_session_logger.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam {

extern const std::vector<std::string> ANSWER_COLUMNS;
// The columns before `session`, `asking` and `interval_s` were added: a file
// of them is kept aside and its rows carried into a file of the new ones.
extern const std::vector<std::string> PREVIOUS_ANSWER_COLUMNS;

// Whose facts a question asked about: the game's own or the family's.
enum class FactSet { BuiltIn, Family };
std::string fact_set_name(FactSet set);

struct AnswerRecord {
    LocalTime started_at;
    LocalTime answered_at;
    // As the player sees them: level 1 to 20, the level's questions from 1.
    int level = 1;
    int trial = 1;
    bool is_target = false;
    FactSet facts = FactSet::BuiltIn;
    std::string question;
    std::string chosen;
    bool correct = false;
    // Fillers since the fact was last asked or shown; asked of targets only.
    std::optional<int> gap;
    long long response_ms = 0;
    // The clinic's method for a family target: "probe" (a session's opening
    // question), "training" or "maintenance", and the interval planned before
    // this asking in seconds; empty for fillers and the built-in game.
    std::string asking;
    std::optional<int> interval_s;
};

// Frames at `fps` as whole milliseconds, rounded to the nearest.
long long frames_to_ms(long long frames, int fps);

// The answer's row as text, ended by CR LF, with its session's id.
std::string answer_row(const AnswerRecord& record, const std::string& session_id);

// A row of the previous columns (fields as read) in the present ones: its
// session's id, asking and interval left blank.
std::string answer_row_from_previous(const std::vector<std::string>& fields);

std::string answers_file_name(const std::string& game_key);

// An answer's row once stored: the session's id, the answer's place in its
// session (from 1), its text, the file it went to.
struct WrittenAnswer {
    std::string session_id;
    int number = 0;
    std::string text;
    std::filesystem::path file;
};

class AnswerLog {
  public:
    // The same folders as the session logger's, with the same fallbacks.
    AnswerLog(std::string game_key, std::filesystem::path log_dir,
              std::optional<std::filesystem::path> fallback_dir = std::nullopt,
              std::string program = {});

    // Appends the answer's row with the session log's care: a log that takes
    // no row now keeps it waiting in the per-user folder, in order, until the
    // next answer finds the log able to take it; a row that cannot even wait
    // is printed on standard error, and the game goes on.
    void record(const std::string& session_id, const AnswerRecord& answer);

    std::filesystem::path log_path() const;
    // The file the answers are in: the log's own, or the per-user copy the
    // rows went to when the log's folder took no file.
    std::filesystem::path current_file() const;
    // Rows left waiting (by this run or one before) go into the log now, if
    // it takes them; at start-up, as the session log's waiting rows do.
    // Returns how many still wait.
    std::size_t flush_waiting();

    // Called with each row after it was stored; the browser build hands it
    // to the page.
    std::function<void(const WrittenAnswer&)> on_row_written;

    // Whether answer rows wait, were stored nowhere, or something not ours
    // was found among the waiting ones; `serial` counts the changes.
    struct Notice {
        size_t waiting_rows = 0;
        size_t lost_rows = 0;
        std::optional<std::filesystem::path> damaged_copy;
        long long serial = 0;
    };
    const Notice& notice() const { return notice_; }

  private:
    std::optional<std::filesystem::path> per_user_dir() const;
    std::optional<std::filesystem::path> write_to_log(const std::string& row) const;
    // The row into the log, or behind the rows that wait; the file it went
    // into at once, if it did.
    std::optional<std::filesystem::path> store(const std::string& row);
    void report_lost(const std::string& row);
    static bool is_own_row(const std::vector<std::string>& fields);
    static std::optional<std::string> mend_row(const std::vector<std::string>& fields);
    bool carry_previous(const std::filesystem::path& file) const;
    static session_log_files::LogFormat log_format();
    PendingRows pending_rows(const std::filesystem::path& dir) const;
    std::vector<std::filesystem::path> log_files(const std::filesystem::path& dir) const;
    void set_notice(std::optional<size_t> waiting, const PendingRows& pending);

    std::string game_key_;
    std::filesystem::path log_dir_;
    std::optional<std::filesystem::path> fallback_dir_;
    std::string program_;
    std::string session_id_;
    int number_ = 0;
    Notice notice_;
};

}  // namespace hwirodam
