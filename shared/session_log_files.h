// What the session logger asks of the operating system. One implementation
// per system: session_log_files_posix.cpp, session_log_files_windows.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam::session_log_files {

enum class Append {
    done,     // every byte stored
    no_file,  // nothing at the path, and no file could be made there
    refused,  // what is at the path is not this log: not a regular file
              // (a link, a FIFO, a device, a folder) or another header
    failed,   // the log is there but takes no row now (held open by another
              // program, read-only, the disk full)
};

// What a log of ours looks like: its header, whether an empty file gets the
// header before its first row (the session log's does not), and how a first
// line that is no header may still be one of our rows.
struct LogFormat {
    std::string header;  // ended by CR LF
    bool header_in_empty_file = false;
    std::function<bool(const std::vector<std::string>& fields)> is_row;
};

// Whether a file that begins with `head` is a log of this format: empty, its
// header first (after a byte-order mark a spreadsheet program may add), or
// one of its rows first.
bool is_own_log(std::string_view head, const LogFormat& format);

// Appends `row` to the regular file `file` in one write, flushed to the
// disk, after CR LF when the file's last byte is not a line feed. A file
// that does not exist yet comes into being holding the header followed by
// `row`, whole: no other process ever sees it without its header or puts a
// row above it. Never follows a link and never blocks on a FIFO. A failed
// append leaves no part of the row behind when that can be undone.
Append append_row(const std::filesystem::path& file, const LogFormat& format,
                  const std::string& row);

// Holds an exclusive lock on `file` (made when missing) for its lifetime;
// waits while another process holds it. Without a lock file nothing is held.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }

  private:
    long long handle_ = -1;
    bool held_ = false;
};

// This process, and whether another one is still running. The identity
// tells a running process from a later one that reuses its number.
long long current_process_id();
std::string current_process_identity();
bool process_running(long long pid, const std::string& identity);

// True for the system's own program and library folders (/usr, /opt; Program
// Files, Windows), where an installed copy of a game lives and never writes.
bool is_system_location(const std::filesystem::path& dir);

// One line on standard error, for a row that could be stored nowhere.
void report_lost_row(const std::string& line);

}  // namespace hwirodam::session_log_files
