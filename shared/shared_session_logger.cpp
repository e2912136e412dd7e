#include "shared_session_logger.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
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

// Writes all of `data`; returns the number of bytes that reached the file.
size_t write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Devices and some file systems cannot sync; that is not a lost write.
bool sync_ok(int fd) {
    if (::fsync(fd) == 0) {
        return true;
    }
    return errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// Opens `path` for appending. `created` tells whether this call made the
// file, which decides the header; O_EXCL makes that answer race-free.
int open_for_append(const fs::path& path, bool& created) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            created = false;
            return fd;
        }
        if (errno != ENOENT) {
            return -1;
        }
        // Removed between the two opens: try creating it again.
    }
    return -1;
}

// Appends `row` to `path`, preceded by the header when the append creates
// the file. Returns true only when every byte was written and the file
// closed cleanly. On failure it takes back what it can, so a later append
// never lands behind half a row or in a file without its header.
bool append_row(const fs::path& path, const std::string& row) {
    bool created = false;
    int fd = open_for_append(path, created);
    if (fd < 0) {
        return false;
    }
    std::string data = created ? csv_row(SESSION_COLUMNS) + row : row;

    struct stat before {};
    bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

    size_t written = write_all(fd, data);
    bool ok = written == data.size() && sync_ok(fd);
    if (!ok && regular && !created && written > 0) {
        // Cut the partial row off again, unless someone else appended since.
        struct stat after {};
        if (::fstat(fd, &after) == 0 &&
            after.st_size == before.st_size + static_cast<off_t>(written)) {
            (void)::ftruncate(fd, before.st_size);
        }
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    if (!ok && created && regular) {
        // The file is ours alone; leave no empty or headless file behind.
        ::unlink(path.c_str());
    }
    return ok;
}

std::optional<fs::path> user_data_dir() {
    char* pref = SDL_GetPrefPath("hwirodam", "session_logs");
    if (pref == nullptr) {
        return std::nullopt;
    }
    fs::path dir(pref);
    SDL_free(pref);
    return dir;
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

LocalTime local_wall_clock_now() {
    LocalTime now = system_clock::now();
    auto whole = floor<seconds>(now);
    std::time_t t = system_clock::to_time_t(whole);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) {
        return now;
    }
    std::time_t as_utc = ::timegm(&local);
    return system_clock::from_time_t(as_utc) + (now - whole);
}

std::string format_timestamp(LocalTime t) {
    std::time_t secs = system_clock::to_time_t(floor<seconds>(t));
    std::tm tm{};
    if (::gmtime_r(&secs, &tm) == nullptr) {
        return {};
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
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

fs::path default_session_log_dir() { return fs::path(HWIRODAM_SHARED_DIR) / "session_logs"; }

SessionLogger::SessionLogger(std::string game_key, std::optional<fs::path> log_dir,
                             LocalClock clock, std::optional<fs::path> fallback_dir)
    : game_key(std::move(game_key)),
      log_dir(log_dir ? std::move(*log_dir) : default_session_log_dir()),
      clock_(clock ? std::move(clock) : LocalClock(local_wall_clock_now)),
      fallback_dir_(std::move(fallback_dir)) {}

void SessionLogger::start(const std::string& language) {
    // A directory that cannot be made is not an error here: finish() then
    // writes to the fallback directory.
    std::error_code ec;
    fs::create_directories(log_dir, ec);

    active = true;
    started_at = clock_();
    metrics.clear();
    for (const auto& key : SESSION_COUNTERS) {
        metrics[key] = 0;
    }
    metadata.clear();
    metadata["language"] = language;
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

void SessionLogger::finish(const std::string& status) {
    if (!active || !started_at) {
        return;
    }
    LocalTime ended_at = clock_();
    // duration_cast truncates toward zero, also for a clock stepped back.
    long long duration = duration_cast<seconds>(ended_at - *started_at).count();

    auto counter = [this](const std::string& key) {
        auto it = metrics.find(key);
        return std::to_string(it == metrics.end() ? 0 : it->second);
    };
    auto language = metadata.find("language");
    std::vector<std::string> fields = {
        game_key,
        status,
        format_timestamp(*started_at),
        format_timestamp(ended_at),
        std::to_string(duration),
        language == metadata.end() ? DEFAULT_LANGUAGE : language->second,
    };
    for (const auto& key : SESSION_COUNTERS) {
        fields.push_back(counter(key));
    }
    std::string row = csv_row(fields);

    std::optional<fs::path> written;
    if (append_row(log_path(), row)) {
        written = log_path();
    } else {
        // The pref path call creates directories, so it is asked only now.
        std::optional<fs::path> fallback = fallback_dir_ ? fallback_dir_ : user_data_dir();
        if (fallback) {
            std::error_code ec;
            fs::create_directories(*fallback, ec);
            // A row that fits nowhere is dropped; the game does not depend on it.
            const fs::path target = *fallback / log_path().filename();
            if (append_row(target, row)) {
                written = target;
            }
        }
    }

    active = false;
    started_at.reset();
    metrics.clear();
    metadata.clear();
    if (written && on_row_written) {
        on_row_written(*written);
    }
}

fs::path SessionLogger::log_path() const { return log_dir / (game_key + "_sessions.csv"); }

}  // namespace hwirodam
