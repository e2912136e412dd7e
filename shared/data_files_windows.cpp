// The game's data files on Windows: UTF-16 paths, links and junctions opened
// as themselves, moves written through.
#include "data_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace hwirodam::data_files {

namespace fs = std::filesystem;

namespace {

// Lets other programs go on reading, writing, renaming or deleting the file while it is open here.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle on every return path. CreateFileW reports failure as INVALID_HANDLE_VALUE, not
// null, so that is the value to skip.
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

// Symbolic links and junctions both carry the reparse point attribute.
bool is_special(DWORD attributes) {
    return (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0;
}

}  // namespace

std::optional<std::string> read_part(const fs::path& file, std::uintmax_t from, std::uintmax_t to) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT links are followed, unlike in read_whole.
    Handle in{CreateFileW(file.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (in.h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    if (to <= from) {
        return bytes;
    }
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    // Seeking past the end succeeds; the first read then gets 0 bytes and the result is an empty
    // string.
    if (!SetFilePointerEx(in.h, at, nullptr, FILE_BEGIN)) {
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(to - from));
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        // ReadFile counts in a DWORD, so each call asks for at most 1 MiB (1 << 20 bytes); a range
        // of 2.5 MiB takes at least three calls.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 20));
        if (!ReadFile(in.h, bytes.data() + got, want, &n, nullptr)) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

ReadResult read_whole(const fs::path& file, std::uintmax_t max_bytes) {
    ReadResult result;
    // The flag opens a link itself, so its attributes give it away below. A folder does not open
    // at all without FILE_FLAG_BACKUP_SEMANTICS and is recognised in the error branch.
    Handle in{CreateFileW(file.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (in.h == INVALID_HANDLE_VALUE) {
        // Taken before GetFileAttributesW can change the last error.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            attributes == INVALID_FILE_ATTRIBUTES) {
            // Missing attributes alone do not prove absence: if the open failed for another
            // reason, such as a denied right, the file counts as unreadable.
            result.status = attributes == INVALID_FILE_ATTRIBUTES &&
                                    error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND
                                ? ReadStatus::unreadable
                                : ReadStatus::absent;
        } else {
            result.status =
                is_special(attributes) ? ReadStatus::not_a_file : ReadStatus::unreadable;
        }
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // GetFileType rules out pipes and consoles before the file information is asked for; a query
    // that fails also ends as not_a_file.
    if (GetFileType(in.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(in.h, &info) ||
        is_special(info.dwFileAttributes)) {
        result.status = ReadStatus::not_a_file;
        return result;
    }
    // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 make 4 GiB.
    const std::uintmax_t size =
        (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > max_bytes) {
        result.status = ReadStatus::too_large;
        return result;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.h, buf, sizeof buf, &got, nullptr)) {
            result.status = ReadStatus::unreadable;
            return result;
        }
        if (got == 0) {
            break;
        }
        text.append(buf, got);
        // Checked again while reading, since the file is shared for writing and may grow after its
        // size was taken.
        if (text.size() > max_bytes) {
            result.status = ReadStatus::too_large;
            return result;
        }
    }
    result.status = ReadStatus::ok;
    result.text = std::move(text);
    return result;
}

// Built from wide strings, so a Hangul file name does not pass through the narrow code page.
fs::path private_name(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() /
           (L"." + file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
            L"." + std::to_wstring(counter++) + L".tmp");
}

bool write_new_file(const fs::path& temp, std::string_view contents, bool /*owner_only*/) {
    // CREATE_NEW fails on anything already there, a link included: the
    // O_CREAT | O_EXCL | O_NOFOLLOW of this system. The per-user folder's own
    // rights keep others out.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < contents.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 20));
        // A write of 0 bytes counts as failure, or the loop could run forever. Empty contents skip
        // the loop and still leave a new, empty file.
        ok = WriteFile(h, contents.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(h);
    // CloseHandle stands first so that it runs even when `ok` is already false. The file was
    // opened without sharing, so it must be closed before DeleteFileW can remove it.
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(temp.c_str());
    }
    return ok;
}

Moved move_file(const fs::path& from, const fs::path& to, bool replace) {
    // Without MOVEFILE_REPLACE_EXISTING a taken target makes the call fail, which is how the aside
    // copies avoid replacing one another.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) {
        return Moved::yes;
    }
    const DWORD error = GetLastError();
    // Only these two errors send the caller on to the next name; any other ends its search.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Moved::target_exists
                                                                       : Moved::failed;
}

}  // namespace hwirodam::data_files
