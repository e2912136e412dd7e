/*
 * Turns a play session's counters and metadata into one CSV row and gets that row into a log.
 * start() opens a session, increment() and the setters change it, and finish() forms the row and
 * passes it to store_row(), which tries write_to_log() first and otherwise queues the row in a
 * per-user pending file for a flush. Checkpoints saved along the way let recover_at_start() build
 * a row for a session that never finished. That call also switches checkpoints on, so it belongs
 * before the first start(). Where rows went, wait or were lost is gathered in notice_.
 */
#include "shared_session_logger.h"

#include "data_files.h"
#include "pending_rows.h"
#include "session_checkpoint.h"
#include "session_log_files.h"
#include "user_data_dir.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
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

// The order must match the fields session_row() builds, and is_own_row() compares a row's field
// count with this list. Adding or removing a column therefore makes rows of the former width count
// as foreign.
const std::vector<std::string> SESSION_COLUMNS = {
    "game",     "status",         "started_at",      "ended_at",      "duration_seconds",
    "language", "levels_cleared", "correct_actions", "wrong_actions", "hints_used",
    "restarts", "score"};

namespace {

// The counters every session starts with; their order is the order of the
// counter columns.
const std::vector<std::string> SESSION_COUNTERS = {
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts", "score"};

// Fills the language column when the metadata has no "language" entry; an entry that is present
// but empty is written as it is.
const char* const DEFAULT_LANGUAGE = "ko";

using session_log_files::Append;

bool needs_quotes(const std::string& field) {
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

// The sum can only overflow in the direction of b's sign, so b alone picks the limit: the maximum
// plus 1 stays the maximum, the minimum plus -1 stays the minimum.
long long saturating_add(long long a, long long b) {
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<long long>::max()
                     : std::numeric_limits<long long>::min();
    }
    return sum;
}

}  // namespace

// The path is returned even when the folder could not be made; the failure then shows when a file
// in it is opened. Nothing is returned for an empty program name or when there is no user data
// folder.
std::optional<fs::path> user_session_log_dir(const std::string& program) {
    if (program.empty()) {
        return std::nullopt;
    }
    const std::optional<fs::path> data = user_data_dir(program);
    if (!data) {
        return std::nullopt;
    }
    const fs::path dir = *data / "session_logs";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

// A value missing from SESSION_STATUSES still gets a usable word, so the status column is not left
// empty.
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
            // Each draw from the device gives 32 bits, so two draws fill one 64-bit half of the
            // id.
            b = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
    } catch (...) {
        // No entropy source: the clock and a counter still keep ids apart.
        static std::uint64_t counter = 0;
        bits[0] = static_cast<std::uint64_t>(system_clock::now().time_since_epoch().count());
        bits[1] = ++counter;
    }
    // Two halves of 16 hex digits, zero-padded, and the closing null: 33 characters.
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
    // A counter missing from the map is written as 0. Metrics outside SESSION_COUNTERS can be set,
    // but get no column.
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
    // Both floors round down, so the time of day is never negative, even before 1970. One second
    // before the epoch gives day -1, and -1 s less -86400 s is 86399 s: 1969-12-31T23:59:59.
    const std::chrono::hh_mm_ss time(floor<seconds>(t) - day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: say "hi" becomes "say ""hi""".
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
    // store_row() and has_session_row() cut exactly these two characters off again, so a change of
    // line end must reach them too.
    out += "\r\n";
    return out;
}

fs::path default_session_log_dir() { return fs::path(HWIRODAM_SHARED_DIR) / "session_logs"; }

// Inside the initializers log_dir means the parameter, not the member. An empty clock is replaced
// here, so clock_ can be called without a check.
SessionLogger::SessionLogger(std::string game_key, std::optional<fs::path> log_dir,
                             LocalClock clock, std::optional<fs::path> fallback_dir,
                             std::string program)
    : game_key(std::move(game_key)),
      log_dir(log_dir ? std::move(*log_dir) : default_session_log_dir()),
      clock_(clock ? std::move(clock) : LocalClock(local_wall_clock_now)),
      fallback_dir_(std::move(fallback_dir)),
      program_(std::move(program)) {}

// A session still active is replaced and its counters dropped without a row, so finish() has to
// come first if its row is wanted.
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
    // Has to come last: save_checkpoint() does nothing until active and started_at are set, and it
    // copies the metrics and metadata as they stand.
    save_checkpoint(false);
}

void SessionLogger::increment(const std::string& key, long long amount) {
    if (!active) {
        return;
    }
    // A key not seen before is created with 0, so callers may count things that start() did not
    // list.
    long long& value = metrics[key];
    value = saturating_add(value, amount);
    save_checkpoint(false);
}

void SessionLogger::set_metric(const std::string& key, long long value) {
    if (active) {
        metrics[key] = value;
        save_checkpoint(false);
    }
}

// Saves no checkpoint itself; the value goes into the next one that increment(), set_metric() or
// finish() saves.
void SessionLogger::set_metadata(const std::string& key, const std::string& value) {
    if (active) {
        metadata[key] = value;
    }
}

// The end time is read from the clock at each call, so two calls can give different rows. finish()
// calls it once and uses that one text throughout.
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
    // Should the process die while the row is being written, the next start
    // looks for the row before it makes one of the checkpoint.
    save_checkpoint(true);
    const std::optional<fs::path> written = store_row(row);
    // The checkpoint goes only after store_row() has returned. Removed earlier, a crash in between
    // would leave neither row nor checkpoint.
    if (checkpoints_) {
        if (auto dir = per_user_dir()) {
            CheckpointStore(*dir, game_key).remove();
        }
    }

    // Everything the callback needs is taken out before the session is cleared. on_row_written
    // then sees an inactive logger, and a start() made from it is not wiped by the lines below.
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

std::string sessions_file_name(const std::string& game_key) { return game_key + "_sessions.csv"; }

fs::path SessionLogger::log_path() const { return log_dir / sessions_file_name(game_key); }

// A fallback directory given to the constructor wins over the one derived from the program name.
// It is not created here, so callers that write make it first.
std::optional<fs::path> SessionLogger::per_user_dir() const {
    if (fallback_dir_) {
        return fallback_dir_;
    }
    return user_session_log_dir(program_);
}

bool SessionLogger::is_own_row(const std::vector<std::string>& fields) const {
    return fields.size() == SESSION_COLUMNS.size() && fields[0] == game_key;
}

// The false means that a log which exists but is empty gets no header; a log created anew does.
// The predicate holds this logger's pointer, so the format must not outlive it.
session_log_files::LogFormat SessionLogger::log_format() const {
    return {csv_row(SESSION_COLUMNS), false,
            [this](const std::vector<std::string>& fields) { return is_own_row(fields); }};
}

PendingRows SessionLogger::pending_rows(const fs::path& dir) const {
    return PendingRows(
        dir / (game_key + "_pending.csv"),
        [this](const std::vector<std::string>& fields) { return is_own_row(fields); });
}

std::vector<fs::path> SessionLogger::log_files(const fs::path& dir) const {
    return {log_path(), dir / log_path().filename()};
}

// Returns the file that took the row, or nothing if none did. The per-user folder is tried only
// when log_dir is unset, is a system location, or gave no_file, meaning no log could be opened or
// made there.
std::optional<fs::path> SessionLogger::write_to_log(const std::string& row) {
    const session_log_files::LogFormat format = log_format();
    // An installed copy logs per user, even when run with every right.
    const bool own_folder = !log_dir.empty() && !session_log_files::is_system_location(log_dir);
    if (own_folder) {
        std::error_code ec;
        fs::create_directories(log_dir, ec);
        const Append result = session_log_files::append_row(log_path(), format, row);
        if (result == Append::done) {
            notice_.log_file = log_path();
            notice_.elsewhere = false;
            return log_path();
        }
        if (result != Append::no_file) {
            // The log is there: the row waits for it, so that the records
            // are never split between two places.
            notice_.log_file = log_path();
            return std::nullopt;
        }
    }
    const std::optional<fs::path> dir = per_user_dir();
    // With both folders the same, a second try would only repeat the append that has just failed.
    if (!dir || (own_folder && *dir / log_path().filename() == log_path())) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(*dir, ec);
    const fs::path target = *dir / log_path().filename();
    notice_.log_file = target;
    // True only when the log's own folder was tried first. For an installed copy the per-user
    // folder is the normal place.
    notice_.elsewhere = own_folder;
    if (session_log_files::append_row(target, format, row) != Append::done) {
        return std::nullopt;
    }
    return target;
}

void SessionLogger::note_damaged(const PendingRows& pending) {
    if (pending.damaged_copy()) {
        notice_.damaged_copy = pending.damaged_copy();
    }
}

// Without a count the former number of waiting rows stays. The serial rises on each call, so a new
// notice can be told from an old one even when its other fields are equal.
void SessionLogger::set_notice(std::optional<size_t> waiting) {
    if (waiting) {
        notice_.waiting_rows = *waiting;
    }
    if (notice_.log_file.empty()) {
        notice_.log_file = log_path();
    }
    ++notice_.serial;
}

// A row ends in one of three ways: written to the log, kept in the pending file, or lost and
// printed. Once a pending file exists, new rows queue behind it, because a direct write would
// overtake older ones.
std::optional<fs::path> SessionLogger::store_row(const std::string& row) {
    const std::optional<fs::path> dir = per_user_dir();
    std::optional<size_t> waiting;
    std::optional<fs::path> written;
    bool stored = false;
    const auto append = [this](const std::string& r) { return write_to_log(r).has_value(); };
    if (dir) {
        PendingRows pending = pending_rows(*dir);
        std::error_code ec;
        // Nothing waits: straight into the log, touching no per-user file.
        if (!fs::exists(pending.file(), ec)) {
            written = write_to_log(row);
        }
        if (written) {
            stored = true;
            waiting = 0;
        } else {
            fs::create_directories(*dir, ec);
            // Two copies ending at once take turns with the waiting rows.
            session_log_files::FileLock lock(*dir / ("." + game_key + "_pending.lock"));
            // Behind the older ones, in order.
            if (pending.add(row)) {
                // Being in the pending file is enough to count as stored, even if the flush cannot
                // move the row into a log yet.
                stored = true;
                waiting = pending.flush(append, log_files(*dir));
            }
            note_damaged(pending);
        }
    } else {
        written = write_to_log(row);
        stored = written.has_value();
    }
    if (!stored) {
        ++notice_.lost_rows;
    }
    set_notice(waiting);
    if (!stored) {
        // The game does not depend on the log, but the row is not lost
        // unseen: whoever reads the console can still copy it.
        std::string line;
        // The row's own line end is cut off, and breaks inside quoted fields are spelled out, so
        // the report stays on one line.
        for (char c : row.substr(0, row.size() - 2)) {
            line += c == '\r'   ? std::string("\\r")
                    : c == '\n' ? std::string("\\n")
                                : std::string(1, c);
        }
        session_log_files::report_lost_row((program_.empty() ? game_key : program_) +
                                           ": session row not saved (no writable log "
                                           "folder): " +
                                           line);
    }
    // Set only by a direct write. A row that reached the log through the flush returns nothing
    // here, so finish() does not call on_row_written for it.
    return written;
}

// Does nothing until recover_at_start() has set checkpoints_. The time saved here becomes the end
// time if the session has to be recovered, so play after the last save is not counted.
void SessionLogger::save_checkpoint(bool finishing) {
    if (!checkpoints_ || !active || !started_at) {
        return;
    }
    const std::optional<fs::path> dir = per_user_dir();
    if (!dir) {
        return;
    }
    SessionCheckpoint checkpoint;
    checkpoint.started_at = *started_at;
    checkpoint.saved_at = clock_();
    checkpoint.metrics = metrics;
    checkpoint.metadata = metadata;
    checkpoint.finishing = finishing;
    CheckpointStore(*dir, game_key).save(std::move(checkpoint));
}

namespace {

// Whether a row of this session (same game, same start) is already in `file`.
bool has_session_row(const fs::path& file, const std::string& game, const std::string& started) {
    const std::string text = data_files::read_whole(file).text;
    // Building the prefix with csv_row() gives the key the same quoting as in the file: for a key
    // abc, the line end is cut and a comma added, so "abc," does not match a row of abcd.
    std::string lead = csv_row({game});
    lead.resize(lead.size() - 2);
    lead += ',';
    for (const std::string& row : split_csv_rows(text)) {
        if (row.rfind(lead, 0) == 0 && row.find("," + started + ",") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

void SessionLogger::recover_abandoned() {
    const std::optional<fs::path> dir = per_user_dir();
    if (!dir) {
        return;
    }
    for (const CheckpointStore::Claimed& claimed :
         CheckpointStore(*dir, game_key).claim_abandoned()) {
        if (const auto& c = claimed.checkpoint) {
            const std::string started = format_timestamp(c->started_at);
            // Only a checkpoint marked finishing can have a row already, since finish() sets the
            // mark just before writing. The row may be in either log or still waiting, so all
            // three files are searched before a second one is made.
            const bool written =
                c->finishing &&
                (has_session_row(log_path(), game_key, started) ||
                 has_session_row(*dir / log_path().filename(), game_key, started) ||
                 has_session_row(*dir / (game_key + "_pending.csv"), game_key, started));
            if (!written) {
                store_row(session_row(game_key, status_name(SessionStatus::Stopped), c->started_at,
                                      c->saved_at, c->metrics, c->metadata));
            }
        }
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(claimed.file, ec);
        // An empty file holds nothing worth keeping, so it is removed like a checkpoint that was
        // read. The type is checked first, without following a link, so that only a regular file
        // is measured.
        const bool empty = fs::is_regular_file(st) && fs::file_size(claimed.file, ec) == 0;
        if (!claimed.checkpoint && !empty) {
            // Not a checkpoint this version reads: kept for whoever looks.
            data_files::keep_aside(claimed.file);
        } else {
            fs::remove(claimed.file, ec);
        }
    }
}

void SessionLogger::note_log_folder() {
    if (log_dir.empty() || session_log_files::is_system_location(log_dir)) {
        return;
    }
    std::error_code ec;
    // The status is that of the name itself, so a link whose target is missing also counts as a
    // log that is there.
    if (fs::exists(fs::symlink_status(log_path(), ec))) {
        return;
    }
    // Can the log come into being in its own folder? A portable copy in a
    // folder that takes no file keeps its records per user, and says so.
    fs::create_directories(log_dir, ec);
    const fs::path probe = log_dir / ("." + game_key + "_probe.tmp");
    // SDL's files take UTF-8 names on every system (and bring no C++ stream
    // locales into the browser's download).
    const std::u8string probe_name = probe.u8string();
    SDL_RWops* out = SDL_RWFromFile(reinterpret_cast<const char*>(probe_name.c_str()), "wb");
    const bool writable = out != nullptr;
    if (out != nullptr) SDL_RWclose(out);
    fs::remove(probe, ec);
    if (!writable) {
        if (auto dir = per_user_dir()) {
            notice_.log_file = *dir / log_path().filename();
            notice_.elsewhere = true;
        }
    }
}

// The order matters: abandoned sessions are stored first, which may add to the pending rows, and
// the flush after that can take them along.
void SessionLogger::recover_at_start() {
    checkpoints_ = true;
    note_log_folder();
    recover_abandoned();
    std::optional<size_t> waiting;
    if (const std::optional<fs::path> dir = per_user_dir()) {
        PendingRows pending = pending_rows(*dir);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(pending.file(), ec))) {
            // store_row() takes this same lock through a handle of its own, so recovery must be
            // over by now. On Windows, where LockFileEx waits, calling it while this lock is held
            // would never return.
            session_log_files::FileLock lock(*dir / ("." + game_key + "_pending.lock"));
            waiting =
                pending.flush([this](const std::string& r) { return write_to_log(r).has_value(); },
                              log_files(*dir));
            note_damaged(pending);
        } else {
            waiting = 0;
        }
    }
    set_notice(waiting);
}

}  // namespace hwirodam
