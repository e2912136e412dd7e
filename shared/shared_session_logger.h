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
    // Touches no file. `fallback_dir` is the per-user folder (by default
    // <per-user data folder>/session_logs, made only when a row needs it):
    // it receives the rows when no file can be made in `log_dir`, and every
    // row when `log_dir` lies in a system folder (an installed copy). A row
    // that the log does not take now (the file held open, read-only, not a
    // plain file, another header, the disk full) waits there, in order, for
    // the next start or session end. Only a row that cannot even wait is
    // printed on standard error; finish() always returns the logger to idle.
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
        long long serial = 0;
    };
    const Notice& notice() const { return notice_; }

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
    // The per-user folder: the fallback for the log, and where waiting rows
    // and checkpoints are kept.
    std::optional<std::filesystem::path> per_user_dir() const;
    std::string make_row(const std::string& status, LocalTime started, LocalTime ended,
                         const std::map<std::string, long long>& counters,
                         const std::map<std::string, std::string>& meta) const;
    // The row into the log, or behind the rows that wait; never dropped
    // unseen.
    void store_row(const std::string& row);
    bool write_to_log(const std::string& row);
    void save_checkpoint(bool finishing);
    void recover_abandoned();
    void note_log_folder();
    void set_notice(std::optional<size_t> waiting);

    LocalClock clock_;
    std::optional<std::filesystem::path> fallback_dir_;
    bool checkpoints_ = false;
    Notice notice_;
};

// Default log directory of the development tree: shared/session_logs.
std::filesystem::path default_session_log_dir();

}  // namespace hwirodam
