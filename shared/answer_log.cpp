/*
 * Turns each answer of a game into a CSV row and finds a place for it: the log in the game's own
 * folder, else a per-user log, else a pending file that holds rows until a log takes them.
 * Recording an answer builds and numbers the row, then tries the log directly as long as nothing
 * waits; otherwise the row queues behind the older ones and the whole queue is flushed under a
 * lock. Logs and rows in the earlier, shorter column layout are widened on the way. A notice with
 * a serial number gathers what is waiting, damaged or lost.
 */
#include "answer_log.h"

#include "csv_cells.h"
#include "data_files.h"
#include "pending_rows.h"
#include "session_log_files.h"

#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

// Rows are told apart by width alone, 11 cells here against 14 in ANSWER_COLUMNS, so the two lists
// must never have the same length.
const std::vector<std::string> PREVIOUS_ANSWER_COLUMNS = {
    "started_at", "answered_at", "level",   "trial", "kind",       "facts",
    "question",   "chosen",      "correct", "gap",   "response_ms"};

// The first eleven names repeat the previous layout in the same order, which lets an old row be
// widened by adding empty cells at its end. answer_row fills its cells in this order too.
const std::vector<std::string> ANSWER_COLUMNS = {
    "started_at", "answered_at", "level", "trial",       "kind",    "facts",  "question",
    "chosen",     "correct",     "gap",   "response_ms", "session", "asking", "interval_s"};

std::string fact_set_name(FactSet set) { return set == FactSet::Family ? "family" : "built_in"; }

long long frames_to_ms(long long frames, int fps) {
    if (fps <= 0) {
        return 0;
    }
    const long long scaled = frames * 1000;
    // Rounds to the nearest millisecond, halves away from zero: 100 frames at 60 fps give (100000
    // + 30) / 60 = 1667, and -100 frames give -1667, since the division cuts towards zero.
    return (scaled + (scaled >= 0 ? fps / 2 : -(fps / 2))) / fps;
}

// An answer without a gap or interval gets an empty cell there, which keeps it distinct from a
// real 0.
std::string answer_row(const AnswerRecord& a, const std::string& session_id) {
    std::vector<std::string> fields = {
        format_timestamp(a.started_at),
        format_timestamp(a.answered_at),
        std::to_string(a.level),
        std::to_string(a.trial),
        a.is_target ? "target" : "filler",
        fact_set_name(a.facts),
        a.question,
        a.chosen,
        a.correct ? "1" : "0",
        a.gap ? std::to_string(*a.gap) : std::string(),
        std::to_string(a.response_ms),
        session_id,
        a.asking,
        a.interval_s ? std::to_string(*a.interval_s) : std::string(),
    };
    for (std::string& field : fields) {
        field = inert_cell(field);
    }
    return csv_row(fields);
}

std::string answer_row_from_previous(const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    for (const std::string& field : fields) {
        out.push_back(inert_cell(inert_cell_value(field)));
    }
    // Pads 11 cells to 14, leaving session, asking and interval_s empty. A longer row would be cut
    // here; both callers pass only rows of the previous width.
    out.resize(ANSWER_COLUMNS.size());
    return csv_row(out);
}

std::string answers_file_name(const std::string& game_key) { return game_key + "_answers.csv"; }

AnswerLog::AnswerLog(std::string game_key, fs::path log_dir, std::optional<fs::path> fallback_dir,
                     std::string program)
    : game_key_(std::move(game_key)),
      log_dir_(std::move(log_dir)),
      fallback_dir_(std::move(fallback_dir)),
      program_(std::move(program)) {}

fs::path AnswerLog::log_path() const { return log_dir_ / answers_file_name(game_key_); }

// With neither log on disk this still returns the path in the game's own folder, so the result may
// name a file that does not exist.
fs::path AnswerLog::current_file() const {
    std::error_code ec;
    if (fs::exists(log_path(), ec)) {
        return log_path();
    }
    if (const std::optional<fs::path> dir = per_user_dir()) {
        const fs::path copy = *dir / log_path().filename();
        if (fs::exists(copy, ec)) {
            return copy;
        }
    }
    return log_path();
}

std::size_t AnswerLog::flush_waiting() {
    const std::optional<fs::path> dir = per_user_dir();
    if (!dir) {
        return 0;
    }
    PendingRows pending = pending_rows(*dir);
    std::error_code ec;
    // symlink_status does not follow links, so a pending file that is a dangling link still counts
    // as present.
    if (!fs::exists(fs::symlink_status(pending.file(), ec))) {
        set_notice(0, pending);
        return 0;
    }
    // The same lock file as in store, so that a flush and a new answer do not work on the queue at
    // once.
    session_log_files::FileLock lock(*dir / ("." + game_key_ + "_answers_pending.lock"));
    const size_t waiting = pending.flush(
        [this](const std::string& r) { return write_to_log(r).has_value(); }, log_files(*dir));
    set_notice(waiting, pending);
    return waiting;
}

// The width is checked first, so fields[0] exists, and the length of 19 before the characters at 4
// and 10 are read. A header row fails, as "started_at" has only 10 characters.
bool AnswerLog::is_own_row(const std::vector<std::string>& fields) {
    // Its first field a timestamp: YYYY-MM-DDTHH:MM:SS.
    return (fields.size() == ANSWER_COLUMNS.size() ||
            fields.size() == PREVIOUS_ANSWER_COLUMNS.size()) &&
           fields[0].size() == 19 && fields[0][4] == '-' && fields[0][10] == 'T';
}

std::optional<std::string> AnswerLog::mend_row(const std::vector<std::string>& fields) {
    if (fields.size() == PREVIOUS_ANSWER_COLUMNS.size()) {
        return answer_row_from_previous(fields);
    }
    return std::nullopt;
}

// A file of the previous columns is never refused: its bytes are kept aside
// and its rows go on in a file of the present columns, so that every reader
// finds all the answers in one place.
bool AnswerLog::carry_previous(const fs::path& file) const {
    const data_files::ReadResult read = data_files::read_whole(file);
    if (!read.ok() || read.text.empty()) {
        return false;
    }
    const session_log_files::LogFormat previous{csv_row(PREVIOUS_ANSWER_COLUMNS), true, nullptr};
    std::vector<std::string> rows = split_csv_rows(read.text);
    if (rows.empty() || !session_log_files::is_own_log(read.text.substr(0, 4096), previous)) {
        return false;
    }
    std::string text = csv_row(ANSWER_COLUMNS);
    // Row 0 is the old header, replaced above. A row of another width is left out of the new file
    // and stays only in the copy set aside.
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto fields = csv_row_fields(rows[i]);
        if (fields && fields->size() == PREVIOUS_ANSWER_COLUMNS.size()) {
            text += answer_row_from_previous(*fields);
        }
    }
    // The copy must succeed before the log is replaced; if it fails, the write is not tried and
    // the old log stays as it was.
    return data_files::keep_aside_copy(file, read.text, "previous") &&
           data_files::write_atomically(file, text);
}

session_log_files::LogFormat AnswerLog::log_format() {
    return {csv_row(ANSWER_COLUMNS), true, is_own_row};
}

PendingRows AnswerLog::pending_rows(const fs::path& dir) const {
    return PendingRows(dir / (game_key_ + "_answers_pending.csv"), is_own_row, mend_row);
}

std::vector<fs::path> AnswerLog::log_files(const fs::path& dir) const {
    return {log_path(), dir / log_path().filename()};
}

// An empty `waiting` means the count is not known and leaves the last one standing. The serial
// rises on each call, even when nothing else changed.
void AnswerLog::set_notice(std::optional<size_t> waiting, const PendingRows& pending) {
    if (waiting) {
        notice_.waiting_rows = *waiting;
    }
    if (pending.damaged_copy()) {
        notice_.damaged_copy = pending.damaged_copy();
    }
    ++notice_.serial;
}

std::optional<fs::path> AnswerLog::per_user_dir() const {
    return fallback_dir_ ? fallback_dir_ : user_session_log_dir(program_);
}

// As the session log: its own folder first; a log that is there but takes no
// row now keeps the row waiting, so that the answers are never split between
// two places; a folder that takes no file at all sends them per user.
std::optional<fs::path> AnswerLog::write_to_log(const std::string& row) const {
    using session_log_files::Append;
    const session_log_files::LogFormat format = log_format();
    const bool own_folder = !log_dir_.empty() && !session_log_files::is_system_location(log_dir_);
    std::error_code ec;
    if (own_folder) {
        fs::create_directories(log_dir_, ec);
        Append result = session_log_files::append_row(log_path(), format, row);
        // The retry runs once, and only after the old log was carried over.
        if (result == Append::refused && carry_previous(log_path())) {
            result = session_log_files::append_row(log_path(), format, row);
        }
        if (result == Append::done) {
            return log_path();
        }
        if (result != Append::no_file) {
            return std::nullopt;
        }
    }
    const std::optional<fs::path> dir = per_user_dir();
    // If the per-user log is the very file just tried, a second attempt is pointless and the row
    // stays unwritten.
    if (!dir || (own_folder && *dir / log_path().filename() == log_path())) {
        return std::nullopt;
    }
    fs::create_directories(*dir, ec);
    const fs::path target = *dir / log_path().filename();
    Append result = session_log_files::append_row(target, format, row);
    if (result == Append::refused && carry_previous(target)) {
        result = session_log_files::append_row(target, format, row);
    }
    if (result != Append::done) {
        return std::nullopt;
    }
    return target;
}

// Returns a path only when this row went straight into a log. A row that passes through the queue
// gives nullopt, even if the flush below writes it at once.
std::optional<fs::path> AnswerLog::store(const std::string& row) {
    const std::optional<fs::path> dir = per_user_dir();
    if (!dir) {
        const std::optional<fs::path> written = write_to_log(row);
        if (!written) {
            report_lost(row);
        }
        return written;
    }
    PendingRows pending = pending_rows(*dir);
    std::error_code ec;
    // Nothing waits: straight into the log, touching no per-user file.
    if (!fs::exists(fs::symlink_status(pending.file(), ec))) {
        if (std::optional<fs::path> written = write_to_log(row)) {
            // The queue has been emptied since the last notice, so its count is brought back to 0.
            if (notice_.waiting_rows != 0) {
                set_notice(0, pending);
            }
            return written;
        }
    }
    fs::create_directories(*dir, ec);
    // Two copies answering at once take turns with the waiting rows.
    session_log_files::FileLock lock(*dir / ("." + game_key_ + "_answers_pending.lock"));
    // Behind the older ones, in order.
    if (!pending.add(row)) {
        report_lost(row);
        set_notice(std::nullopt, pending);
        return std::nullopt;
    }
    const size_t waiting = pending.flush(
        [this](const std::string& r) { return write_to_log(r).has_value(); }, log_files(*dir));
    set_notice(waiting, pending);
    return std::nullopt;
}

void AnswerLog::report_lost(const std::string& row) {
    ++notice_.lost_rows;
    // The game goes on, but the row is not lost unseen.
    std::string line;
    // Drops the row's last two characters, its line ending, and spells out line breaks inside
    // cells so that the report stays on one line.
    for (char c : row.substr(0, row.size() >= 2 ? row.size() - 2 : 0)) {
        line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    session_log_files::report_lost_row((program_.empty() ? game_key_ : program_) +
                                       ": answer row not saved (no writable log folder): " + line);
}

void AnswerLog::record(const std::string& session_id, const AnswerRecord& answer) {
    if (session_id != session_id_) {
        session_id_ = session_id;
        number_ = 0;
    }
    // Counts from 1 within a session, including answers that wait or are lost: if the second of
    // three waits, on_row_written sees numbers 1 and 3.
    ++number_;
    const std::string row = answer_row(answer, session_id);
    const std::optional<fs::path> written = store(row);
    if (written && on_row_written) {
        on_row_written(WrittenAnswer{session_id, number_, row, *written});
    }
}

}  // namespace hwirodam
