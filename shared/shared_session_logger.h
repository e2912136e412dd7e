// One CSV row per play session, appended to <log_dir>/<game_key>_sessions.csv.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pending_rows.h"
#include "session_log_files.h"

namespace hwirodam {

// Local wall-clock time as a naive time point: the local date and time read
// as if they were UTC. Differences between two readings follow the local
// clock, steps and daylight-saving switches included.
using LocalTime = std::chrono::system_clock::time_point;
using LocalClock = std::function<LocalTime()>;

LocalTime local_wall_clock_now();

// YYYY-MM-DDTHH:MM:SS, fractions dropped.
std::string format_timestamp(LocalTime t);

// One CSV row, ended by CR LF. A field is quoted only when it holds a comma,
// a double quote, CR or LF; inner quotes are doubled.
std::string csv_row(const std::vector<std::string>& fields);

extern const std::vector<std::string> SESSION_COLUMNS;

// How a session ended; its name is the word in the status column.
enum class SessionStatus { Completed, Stopped };
struct SessionStatusName {
    SessionStatus status;
    std::string_view name;
};
inline constexpr std::array<SessionStatusName, 2> SESSION_STATUSES{{
    {SessionStatus::Completed, "completed"},
    {SessionStatus::Stopped, "stopped"},
}};
std::string status_name(SessionStatus status);

// A session's row as text, ended by CR LF: what finish() appends for a
// session of that start, end, counters and metadata.
std::string session_row(const std::string& game_key, const std::string& status,
                        LocalTime started_at, LocalTime ended_at,
                        const std::map<std::string, long long>& metrics,
                        const std::map<std::string, std::string>& metadata);

// A new session's id: random, so that rows of many windows and tabs never share one.
std::string new_session_id();

// <the per-user data directory>/<program>/session_logs, made when missing;
// nothing when the system has no such directory.
std::optional<std::filesystem::path> user_session_log_dir(const std::string& program);

// A row once finish() stored it: the session's id, its text, the file it went to.
struct FinishedRow {
    std::string session_id;
    std::string text;
    std::filesystem::path file;
};

class SessionLogger {
  public:
    // Touches no file. `fallback_dir` is the per-user folder (by default
    // <per-user data folder>/session_logs, made only when a row needs it):
    // it receives the rows when no file can be made in `log_dir`, and every
    // row when `log_dir` lies in a system folder (an installed copy). A row
    // that the log does not take now (the file held open, read-only, not a
    // plain file, another header, the disk full) waits there, in order, for
    // the next start or session end. Only a row that cannot even wait is
    // printed on standard error; finish() always returns the logger to idle.
    // `program` names the program's own per-user folder
    // (user_session_log_dir); without one and without `fallback_dir` there
    // is no per-user folder.
    explicit SessionLogger(std::string game_key,
                           std::optional<std::filesystem::path> log_dir = std::nullopt,
                           LocalClock clock = local_wall_clock_now,
                           std::optional<std::filesystem::path> fallback_dir = std::nullopt,
                           std::string program = {});

    void start(const std::string& language = "ko");
    void increment(const std::string& key, long long amount = 1);
    void set_metric(const std::string& key, long long value);
    void set_metadata(const std::string& key, const std::string& value);
    void finish(const std::string& status);
    void finish(SessionStatus status);
    // The row finish(status) would append if called now, without writing it;
    // nothing while no session runs.
    std::optional<std::string> row_text(const std::string& status) const;

    std::filesystem::path log_path() const;

    // From now on the running session is kept as a checkpoint after every
    // change, and removed when it finishes. First the sessions that copies
    // no longer running left behind become their "stopped" rows (ended at
    // their last checkpoint), then the rows that wait are appended.
    void recover_at_start();

    // Where the records are and whether rows wait for the log; changes at
    // start-up and when a session finishes, and `serial` counts the changes.
    struct Notice {
        size_t waiting_rows = 0;
        std::filesystem::path log_file;
        // The log's own folder takes no file: the records go per user.
        bool elsewhere = false;
        // Rows of this run that could be stored nowhere, not even to wait
        // (a full disk, no writable folder).
        size_t lost_rows = 0;
        // Where what was found among the waiting rows that is not a row of
        // ours was kept.
        std::optional<std::filesystem::path> damaged_copy;
        long long serial = 0;
    };
    const Notice& notice() const { return notice_; }

    std::string game_key;
    std::filesystem::path log_dir;
    bool active = false;
    std::optional<LocalTime> started_at;
    std::map<std::string, long long> metrics;
    std::map<std::string, std::string> metadata;
    // Given by start() to each session; it never reaches the file.
    std::string session_id;
    // Called with the row after it was appended; the browser build hands it
    // to the page.
    std::function<void(const FinishedRow&)> on_row_written;

  private:
    // The per-user folder: the fallback for the log, and where waiting rows
    // and checkpoints are kept.
    std::optional<std::filesystem::path> per_user_dir() const;
    // The row into the log, or behind the rows that wait; never dropped
    // unseen. The file it went into at once, if it did.
    std::optional<std::filesystem::path> store_row(const std::string& row);
    std::optional<std::filesystem::path> write_to_log(const std::string& row);
    void save_checkpoint(bool finishing);
    void recover_abandoned();
    void note_log_folder();
    void set_notice(std::optional<size_t> waiting);
    void note_damaged(const PendingRows& pending);
    bool is_own_row(const std::vector<std::string>& fields) const;
    session_log_files::LogFormat log_format() const;
    PendingRows pending_rows(const std::filesystem::path& dir) const;
    // The files a row of this log may go to: its own and the per-user copy.
    std::vector<std::filesystem::path> log_files(const std::filesystem::path& dir) const;

    LocalClock clock_;
    std::optional<std::filesystem::path> fallback_dir_;
    bool checkpoints_ = false;
    Notice notice_;
    std::string program_;
};

// Default log directory of the development tree: shared/session_logs.
std::filesystem::path default_session_log_dir();

// The session file's name in the log directory: <game_key>_sessions.csv.
std::string sessions_file_name(const std::string& game_key);

}  // namespace hwirodam
