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

// Appends `row` to <log_dir>/<file_name>, a new file starting with `header`;
// to the same name in the fallback folder (`fallback_dir`, or the program's
// per-user folder) when `log_dir` cannot take it or is a system folder. A row
// that fits in neither place is printed on standard error after `what`
// (who lost which row).
// Returns the file that took it.
std::optional<std::filesystem::path> store_log_row(
    const std::filesystem::path& log_dir, const std::optional<std::filesystem::path>& fallback_dir,
    const std::string& program, const std::string& file_name, const std::string& header,
    const std::string& row, const std::string& what);

// A row once finish() stored it: the session's id, its text, the file it went to.
struct FinishedRow {
    std::string session_id;
    std::string text;
    std::filesystem::path file;
};

class SessionLogger {
  public:
    // Touches no file. `fallback_dir` receives rows that cannot be written to
    // `log_dir`, and every row when `log_dir` lies in a system folder (an
    // installed copy); when not given it is the per-user data directory,
    // which is looked up (and so created) only when a row needs it. A row
    // that fits in neither place is printed on standard error instead;
    // finish() always returns the logger to idle. `program` names the
    // program's own per-user folder (user_session_log_dir); without one and
    // without `fallback_dir` there is no fallback.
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
    LocalClock clock_;
    std::optional<std::filesystem::path> fallback_dir_;
    std::string program_;
};

// Default log directory of the development tree: shared/session_logs.
std::filesystem::path default_session_log_dir();

}  // namespace hwirodam
