#include "shared_session_logger.h"

#include "session_log_files.h"
#include "utf8.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::seconds;
using std::chrono::system_clock;

const std::vector<std::string> SESSION_COLUMNS = {
    "game",     "status",         "started_at",      "ended_at",      "duration_seconds",
    "language", "levels_cleared", "correct_actions", "wrong_actions", "hints_used",
    "restarts", "score"};

namespace {

// The counters every session starts with; their order is the order of the
// counter columns.
const std::vector<std::string> SESSION_COUNTERS = {
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts", "score"};

const char* const DEFAULT_LANGUAGE = "ko";

bool needs_quotes(const std::string& field) {
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

long long saturating_add(long long a, long long b) {
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<long long>::max()
                     : std::numeric_limits<long long>::min();
    }
    return sum;
}

}  // namespace

std::optional<fs::path> user_session_log_dir(const std::string& program) {
    if (program.empty()) {
        return std::nullopt;
    }
    char* pref = SDL_GetPrefPath(program.c_str(), "session_logs");
    if (pref == nullptr) {
        return std::nullopt;
    }
    // SDL gives UTF-8; a Windows path may hold Korean letters.
    fs::path dir = utf8_path(pref);
    SDL_free(pref);
    return dir;
}

std::string status_name(SessionStatus status) {
    for (const auto& entry : SESSION_STATUSES) {
        if (entry.status == status) {
            return std::string(entry.name);
        }
    }
    return "stopped";
}

std::string new_session_id() {
    std::uint64_t bits[2] = {0, 0};
    try {
        std::random_device device;
        for (auto& b : bits) {
            b = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
    } catch (...) {
        // No entropy source: the clock and a counter still keep ids apart.
        static std::uint64_t counter = 0;
        bits[0] = static_cast<std::uint64_t>(system_clock::now().time_since_epoch().count());
        bits[1] = ++counter;
    }
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(bits[0]),
                  static_cast<unsigned long long>(bits[1]));
    return buf;
}

std::string session_row(const std::string& game_key, const std::string& status,
                        LocalTime started_at, LocalTime ended_at,
                        const std::map<std::string, long long>& metrics,
                        const std::map<std::string, std::string>& metadata) {
    // duration_cast truncates toward zero, also for a clock stepped back.
    const long long duration = duration_cast<seconds>(ended_at - started_at).count();
    auto counter = [&metrics](const std::string& key) {
        auto it = metrics.find(key);
        return std::to_string(it == metrics.end() ? 0 : it->second);
    };
    auto language = metadata.find("language");
    std::vector<std::string> fields = {
        game_key,
        status,
        format_timestamp(started_at),
        format_timestamp(ended_at),
        std::to_string(duration),
        language == metadata.end() ? DEFAULT_LANGUAGE : language->second,
    };
    for (const auto& key : SESSION_COUNTERS) {
        fields.push_back(counter(key));
    }
    return csv_row(fields);
}

std::string format_timestamp(LocalTime t) {
    // Civil date from the day count: no C library time zone state involved.
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(floor<seconds>(t) - day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const std::string& field = fields[i];
        if (!needs_quotes(field)) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
    return out;
}

std::optional<fs::path> store_log_row(const fs::path& log_dir,
                                      const std::optional<fs::path>& fallback_dir,
                                      const std::string& program, const std::string& file_name,
                                      const std::string& header, const std::string& row,
                                      const std::string& what) {
    // An installed copy logs per user, even when run with every right.
    if (!session_log_files::is_system_location(log_dir) &&
        session_log_files::append_row(log_dir / file_name, header, row)) {
        return log_dir / file_name;
    }
    // The pref path call creates directories, so it is asked only now.
    const std::optional<fs::path> fallback =
        fallback_dir ? fallback_dir : user_session_log_dir(program);
    if (fallback) {
        std::error_code ec;
        fs::create_directories(*fallback, ec);
        if (session_log_files::append_row(*fallback / file_name, header, row)) {
            return *fallback / file_name;
        }
    }
    // The game does not depend on the log, but the row is not lost unseen:
    // whoever reads the console can still copy it.
    std::string line;
    for (char c : row.substr(0, row.size() >= 2 ? row.size() - 2 : 0)) {
        line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    session_log_files::report_lost_row(what + " not saved (no writable log folder): " + line);
    return std::nullopt;
}

fs::path default_session_log_dir() { return fs::path(HWIRODAM_SHARED_DIR) / "session_logs"; }

SessionLogger::SessionLogger(std::string game_key, std::optional<fs::path> log_dir,
                             LocalClock clock, std::optional<fs::path> fallback_dir,
                             std::string program)
    : game_key(std::move(game_key)),
      log_dir(log_dir ? std::move(*log_dir) : default_session_log_dir()),
      clock_(clock ? std::move(clock) : LocalClock(local_wall_clock_now)),
      fallback_dir_(std::move(fallback_dir)),
      program_(std::move(program)) {}

void SessionLogger::start(const std::string& language) {
    // A directory that cannot be made is not an error here: finish() then
    // writes to the fallback directory. An installed copy's folders are the
    // system's, so nothing is made there.
    if (!session_log_files::is_system_location(log_dir)) {
        std::error_code ec;
        fs::create_directories(log_dir, ec);
    }

    active = true;
    started_at = clock_();
    metrics.clear();
    for (const auto& key : SESSION_COUNTERS) {
        metrics[key] = 0;
    }
    metadata.clear();
    metadata["language"] = language;
    session_id = new_session_id();
}

void SessionLogger::increment(const std::string& key, long long amount) {
    if (!active) {
        return;
    }
    long long& value = metrics[key];
    value = saturating_add(value, amount);
}

void SessionLogger::set_metric(const std::string& key, long long value) {
    if (active) {
        metrics[key] = value;
    }
}

void SessionLogger::set_metadata(const std::string& key, const std::string& value) {
    if (active) {
        metadata[key] = value;
    }
}

std::optional<std::string> SessionLogger::row_text(const std::string& status) const {
    if (!active || !started_at) {
        return std::nullopt;
    }
    return session_row(game_key, status, *started_at, clock_(), metrics, metadata);
}

void SessionLogger::finish(SessionStatus status) { finish(status_name(status)); }

void SessionLogger::finish(const std::string& status) {
    const std::optional<std::string> formed = row_text(status);
    if (!formed) {
        return;
    }
    const std::string& row = *formed;

    const std::optional<fs::path> written = store_log_row(
        log_dir, fallback_dir_, program_, log_path().filename().string(), csv_row(SESSION_COLUMNS),
        row, (program_.empty() ? game_key : program_) + ": session row");

    FinishedRow finished{std::move(session_id), row, written.value_or(fs::path())};
    active = false;
    started_at.reset();
    metrics.clear();
    metadata.clear();
    session_id.clear();
    if (written && on_row_written) {
        on_row_written(finished);
    }
}

fs::path SessionLogger::log_path() const { return log_dir / (game_key + "_sessions.csv"); }

}  // namespace hwirodam
