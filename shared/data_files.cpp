/*
 * Replaces a file by way of a finished temporary beside it, and sets damaged files or bytes aside
 * under the first free name. The per-system write_new_file, move_file and private_name do the disk
 * work; the code here sets their order and removes the temporary when it could not be moved.
 * Failures come back as false or nullopt.
 */
#include "data_files.h"

#include <system_error>

namespace hwirodam::data_files {

namespace fs = std::filesystem;

namespace {

// Aside names are tried in order; a thousand copies means something else is wrong.
constexpr int MAX_ASIDE = 1000;

bool occupied(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    // Could not tell: take it as taken rather than replace something.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(st);
}

}  // namespace

// With the mark "damaged", `a.csv` gives `a.csv.damaged` for n = 1 and `a.csv.damaged-2` for n =
// 2.
fs::path aside_name(const fs::path& file, int n, std::string_view mark) {
    fs::path name = file;
    name += "." + std::string(mark) + (n <= 1 ? std::string() : "-" + std::to_string(n));
    return name;
}

bool write_atomically(const fs::path& file, std::string_view contents, bool owner_only) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
    }
    const fs::path temp = private_name(file);
    if (!write_new_file(temp, contents, owner_only)) {
        return false;
    }
    // The contents are whole and synced by now, so a failure up to here leaves the old file
    // untouched.
    if (move_file(temp, file, true) != Moved::yes) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<fs::path> keep_aside(const fs::path& file, std::string_view mark) {
    for (int n = 1; n <= MAX_ASIDE; ++n) {
        const fs::path to = aside_name(file, n, mark);
        if (occupied(to)) {
            continue;
        }
        switch (move_file(file, to, false)) {
            case Moved::yes:
                return to;
            case Moved::target_exists:
                continue;  // taken between the look and the move
            case Moved::failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> keep_aside_copy(const fs::path& file, std::string_view bytes,
                                        std::string_view mark) {
    // Written once under a private name; the loop only moves it, so an aside name never shows half
    // a copy.
    const fs::path temp = private_name(file);
    if (!write_new_file(temp, bytes, true)) {
        return std::nullopt;
    }
    std::error_code ec;
    for (int n = 1; n <= MAX_ASIDE; ++n) {
        const fs::path to = aside_name(file, n, mark);
        if (occupied(to)) {
            continue;
        }
        const Moved moved = move_file(temp, to, false);
        if (moved == Moved::yes) {
            return to;
        }
        // Unlike a taken name, this would not be cured by the next number.
        if (moved == Moved::failed) {
            break;
        }
    }
    fs::remove(temp, ec);
    return std::nullopt;
}

}  // namespace hwirodam::data_files
