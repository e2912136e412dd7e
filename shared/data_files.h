// Reading and replacing the game's own data files (settings, resume point,
// the family's facts, checkpoints, waiting rows, summaries) so that nothing
// found at their paths can stop the game: a folder, a link, a device, a read
// error all come back as a status. No SDL here; one implementation per
// system: data_files_posix.cpp, data_files_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hwirodam::data_files {

enum class ReadStatus {
    ok,
    absent,      // nothing at the path
    not_a_file,  // a folder, a link, a device or a pipe
    unreadable,  // there, but it could not be read whole (no right, an I/O error)
    too_large,   // larger than the reader takes
};

struct ReadResult {
    ReadStatus status = ReadStatus::absent;
    std::string text;
    bool ok() const { return status == ReadStatus::ok; }
};

// A file this large is none of ours.
inline constexpr std::uintmax_t DEFAULT_MAX_BYTES = std::uintmax_t{64} * 1024 * 1024;

// The whole regular file at `file`, never following a link and never
// blocking on a pipe. Never throws.
ReadResult read_whole(const std::filesystem::path& file,
                      std::uintmax_t max_bytes = DEFAULT_MAX_BYTES);

// The bytes of `file` from offset `from` up to `to`, fewer where the file
// ends sooner; nothing when it cannot be opened or read. It follows links,
// as a reader of a file the game only appends to may (the answers file).
std::optional<std::string> read_part(const std::filesystem::path& file, std::uintmax_t from,
                                     std::uintmax_t to);

// Replaces `file` by `contents`: a fresh private name beside it (created
// exclusively, never through a link), written, synced, renamed over it, the
// folder synced; readers find the old file or the new one, never a part.
// The folder is made when missing. `owner_only` keeps others from reading it.
bool write_atomically(const std::filesystem::path& file, std::string_view contents,
                      bool owner_only = false);

// Whatever is at `file` (a damaged file, a folder, a link) moved to the first
// free name of `file.damaged`, `file.damaged-2`, ...; where it went.
std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file,
                                                std::string_view mark = "damaged");

// `bytes` (the damaged part of a file) stored whole under the first free name
// of `file.damaged`, `file.damaged-2`, ...; where they went.
std::optional<std::filesystem::path> keep_aside_copy(const std::filesystem::path& file,
                                                     std::string_view bytes,
                                                     std::string_view mark = "damaged");

// The name of the n-th aside copy of `file`, from 1: `file.<mark>`, `file.<mark>-2`, ...
std::filesystem::path aside_name(const std::filesystem::path& file, int n,
                                 std::string_view mark = "damaged");

// Per system: `contents` into a new file `temp` (which must not exist),
// synced; then moved to `target` (replacing it when `replace`).
bool write_new_file(const std::filesystem::path& temp, std::string_view contents, bool owner_only);
enum class Moved { yes, target_exists, failed };
Moved move_file(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);
// A private name beside `file` that no other writer (thread or process) uses.
std::filesystem::path private_name(const std::filesystem::path& file);

}  // namespace hwirodam::data_files
