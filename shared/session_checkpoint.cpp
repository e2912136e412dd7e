/*
 * Turns a running session into a text of `name=value` lines and back, and keeps that text in one
 * file per process. While a game runs, save() replaces the file named after its own process
 * number, and remove() deletes it. A later start calls claim_abandoned(), which goes through the
 * folder, leaves the files of running processes alone and renames the others to a name holding its
 * own number before handing them out. The file name thus carries the ownership, and the text
 * inside carries the process identity that tells a reused number apart.
 */
#include "session_checkpoint.h"

#include "data_files.h"
#include "session_log_files.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

// File names are built from these two: process 412 of game "memo" writes memo.412.checkpoint, and
// process 977 taking it over renames it to memo.412.checkpoint.claimed.977.
const std::string SUFFIX = ".checkpoint";
const std::string CLAIMED = ".claimed.";

// Whole microseconds since the clock's epoch, so 1.5 seconds is 1500000; anything finer is
// dropped.
long long ticks(system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The cast to the clock's own duration is needed because its tick differs between standard
// libraries.
system_clock::time_point from_ticks(long long value) {
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(std::chrono::microseconds(value)));
}

// The whole text must be one decimal number that fits: "12x", " 12", "+12", an empty text and an
// overflowing value all give nothing.
std::optional<long long> number(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Values never hold a line break: one is written as the two characters \n;
// keys never hold '=' (written \q), so a line splits at its first '='.
std::string escaped(const std::string& value, bool key = false) {
    std::string out;
    for (char c : value) {
        if (key && c == '=') {
            out += "\\q";
        } else if (c == '\\') {
            // Doubling the backslash keeps a value that really holds a backslash followed by n
            // from coming back as a line break.
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Goes left to right and consumes each escape as a pair, so a doubled backslash cannot start a
// second escape. A pair without a meaning of its own yields its second character, and a lone
// backslash at the end stays.
std::string unescaped(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'q' ? '=' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A checkpoint that cannot be read (a folder, a link, a read error) reads
// as nothing: it is claimed and removed like a damaged one.
std::string read_all(const fs::path& file) { return data_files::read_whole(file).text; }

}  // namespace

std::string format_checkpoint(const SessionCheckpoint& c) {
    std::string text = "game=" + escaped(c.game_key) + "\n";
    text += "pid=" + std::to_string(c.pid) + "\n";
    text += "process=" + escaped(c.process) + "\n";
    text += "started_at=" + std::to_string(ticks(c.started_at)) + "\n";
    text += "saved_at=" + std::to_string(ticks(c.saved_at)) + "\n";
    text += std::string("finishing=") + (c.finishing ? "1" : "0") + "\n";
    for (const auto& [key, value] : c.metrics) {
        text += "metric." + escaped(key, true) + "=" + std::to_string(value) + "\n";
    }
    for (const auto& [key, value] : c.metadata) {
        text += "meta." + escaped(key, true) + "=" + escaped(value) + "\n";
    }
    // The last line tells a whole file from one cut short.
    text += "end=1\n";
    return text;
}

// Unknown names are skipped and a repeated one overwrites the earlier value. A missing `process`
// or `finishing` keeps its default, while a bad number or a line without '=' rejects the whole
// text.
std::optional<SessionCheckpoint> parse_checkpoint(const std::string& text) {
    SessionCheckpoint c;
    bool has_game = false, has_pid = false, has_start = false, has_saved = false, ended = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt;  // cut short
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Values may hold '=' unescaped, since only the first one splits the line: "meta.a\qb=c=d"
        // gives key "a=b" and value "c=d".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            return std::nullopt;
        }
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (name == "game") {
            c.game_key = unescaped(value);
            has_game = true;
        } else if (name == "pid" || name == "started_at" || name == "saved_at") {
            const auto n = number(value);
            if (!n) {
                return std::nullopt;
            }
            if (name == "pid") {
                c.pid = *n;
                has_pid = true;
            } else if (name == "started_at") {
                c.started_at = from_ticks(*n);
                has_start = true;
            } else {
                c.saved_at = from_ticks(*n);
                has_saved = true;
            }
        } else if (name == "process") {
            c.process = unescaped(value);
        } else if (name == "finishing") {
            c.finishing = value == "1";
        } else if (name.rfind("metric.", 0) == 0) {
            const auto n = number(value);
            if (!n) {
                return std::nullopt;
            }
            c.metrics[unescaped(name.substr(7))] = *n;
        } else if (name.rfind("meta.", 0) == 0) {
            c.metadata[unescaped(name.substr(5))] = unescaped(value);
        } else if (name == "end") {
            ended = true;
        }
    }
    if (!(has_game && has_pid && has_start && has_saved && ended)) {
        return std::nullopt;
    }
    return c;
}

CheckpointStore::CheckpointStore(fs::path dir, std::string game_key)
    : dir_(std::move(dir)), game_key_(std::move(game_key)) {}

fs::path CheckpointStore::own_file() const {
    return dir_ /
           (game_key_ + "." + std::to_string(session_log_files::current_process_id()) + SUFFIX);
}

bool CheckpointStore::save(SessionCheckpoint checkpoint) {
    checkpoint.game_key = game_key_;
    checkpoint.pid = session_log_files::current_process_id();
    // Looked up once, as the identity stays the same for the life of the process while save() runs
    // after every change.
    static const std::string identity = session_log_files::current_process_identity();
    checkpoint.process = identity;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    return data_files::write_atomically(own_file(), format_checkpoint(checkpoint));
}

// A file that is already gone is no error, and the error code overload keeps other failures from
// throwing.
void CheckpointStore::remove() {
    std::error_code ec;
    fs::remove(own_file(), ec);
}

std::vector<CheckpointStore::Claimed> CheckpointStore::claim_abandoned() {
    std::vector<Claimed> claimed;
    const long long self = session_log_files::current_process_id();
    const std::string prefix = game_key_ + ".";
    std::error_code ec;
    // Names are gathered before any rename, since changing a folder while iterating over it may or
    // may not show the new names. A missing folder sets the error code and leaves the list empty.
    std::vector<fs::path> found;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find(SUFFIX) != std::string::npos) {
            found.push_back(it->path());
        }
    }
    for (const fs::path& file : found) {
        const std::string name = file.filename().string();
        const size_t mark = name.find(SUFFIX);
        const std::string rest = name.substr(mark + SUFFIX.size());
        // With prefix "memo.", the name memo.412.checkpoint gives "412", but
        // memo.hard.412.checkpoint gives "hard.412", which is no number.
        const auto owner_pid = number(name.substr(prefix.size(), mark - prefix.size()));
        if (!owner_pid) {
            continue;  // another game whose key starts like ours
        }
        const std::optional<SessionCheckpoint> read = parse_checkpoint(read_all(file));
        if (rest.empty()) {
            // An unreadable checkpoint has no identity to compare, so its process number alone
            // decides.
            if (*owner_pid == self || (read && read->game_key != game_key_) ||
                session_log_files::process_running(*owner_pid, read ? read->process : "")) {
                continue;
            }
        } else if (rest.rfind(CLAIMED, 0) == 0) {
            // Taken over by a copy that then stopped before it was done.
            const auto claimer = number(rest.substr(CLAIMED.size()));
            // Only the claimer's number is in the name, not its identity. Files this process
            // claimed earlier are not handed out a second time.
            if (!claimer || *claimer == self || session_log_files::process_running(*claimer, "")) {
                continue;
            }
        } else {
            continue;  // a private file of an atomic write
        }
        // The former claimer's ending is dropped, not added to: memo.412.checkpoint.claimed.977
        // becomes memo.412.checkpoint.claimed.1200.
        const fs::path mine =
            dir_ / (name.substr(0, mark + SUFFIX.size()) + CLAIMED + std::to_string(self));
        std::error_code moved;
        // Only one copy's rename of the same file succeeds.
        if (fs::exists(mine, moved) || (fs::rename(file, mine, moved), moved)) {
            continue;
        }
        // Read again under the new name, because the file may have changed since the first look.
        // One that does not parse is still handed out, without a checkpoint, so the caller learns
        // of the file.
        claimed.push_back({mine, parse_checkpoint(read_all(mine))});
    }
    return claimed;
}

}  // namespace hwirodam
