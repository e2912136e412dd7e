// One CSV row per play session, appended to <log_dir>/<game_key>_sessions.csv.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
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

class SessionLogger {
  public:
    // Touches no file. `fallback_dir` receives rows that cannot be written to
    // `log_dir`, and every row when `log_dir` lies in a system folder (an
    // installed copy); when not given it is the per-user data directory,
    // which is looked up (and so created) only when a row needs it. A row
    // that fits in neither place is printed on standard error instead;
    // finish() always returns the logger to idle.
    explicit SessionLogger(std::string game_key,
                           std::optional<std::filesystem::path> log_dir = std::nullopt,
                           LocalClock clock = local_wall_clock_now,
                           std::optional<std::filesystem::path> fallback_dir = std::nullopt);

    void start(const std::string& language = "ko");
    void increment(const std::string& key, long long amount = 1);
    void set_metric(const std::string& key, long long value);
    void set_metadata(const std::string& key, const std::string& value);
    void finish(const std::string& status);

    std::filesystem::path log_path() const;

    std::string game_key;
    std::filesystem::path log_dir;
    bool active = false;
    std::optional<LocalTime> started_at;
    std::map<std::string, long long> metrics;
    std::map<std::string, std::string> metadata;
    // Called with the file a row was appended to, after the append; the
    // browser build uses it to persist its in-memory file system.
    std::function<void(const std::filesystem::path&)> on_row_written;

  private:
    LocalClock clock_;
    std::optional<std::filesystem::path> fallback_dir_;
};

// Default log directory of the development tree: shared/session_logs.
std::filesystem::path default_session_log_dir();

}  // namespace hwirodam
