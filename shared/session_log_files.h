// What the session logger asks of the operating system. One implementation
// per system: session_log_files_posix.cpp, session_log_files_windows.cpp.
#pragma once

#include <filesystem>
#include <string>

namespace hwirodam::session_log_files {

// Appends `row` to `file` in one write, flushed to the disk. A file that does
// not exist yet comes into being holding `header` followed by `row`, whole:
// no other process ever sees it without its header or puts a row above it.
// True only when every byte is stored; a failed append leaves no part of the
// row behind when that can be undone.
bool append_row(const std::filesystem::path& file, const std::string& header,
                const std::string& row);

// True for the system's own program and library folders (/usr, /opt; Program
// Files, Windows), where an installed copy of a game lives and never writes.
bool is_system_location(const std::filesystem::path& dir);

// One line on standard error, for a row that could be stored nowhere.
void report_lost_row(const std::string& line);

}  // namespace hwirodam::session_log_files
