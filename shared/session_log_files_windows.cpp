// Session log files on Windows: UTF-16 paths, appends that the system keeps
// at the end of the file, local time from the C runtime.
#include "session_log_files.h"
#include "shared_session_logger.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

LocalTime local_wall_clock_now() {
    using std::chrono::system_clock;
    const LocalTime now = system_clock::now();
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    std::time_t t = system_clock::to_time_t(whole);
    std::tm local{};
    if (::localtime_s(&local, &t) != 0) {
        return now;
    }
    const std::time_t as_utc = ::_mkgmtime(&local);
    if (as_utc == static_cast<std::time_t>(-1)) {
        return now;
    }
    return system_clock::from_time_t(as_utc) + (now - whole);
}

namespace session_log_files {

namespace {

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool closed = !ok() || CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return closed;
    }
};

// Writes all of `data`; returns the number of bytes that reached the file.
size_t write_all(HANDLE h, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, data.data() + done, chunk, &n, nullptr) || n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool write_flushed(HANDLE h, const std::string& data) {
    return write_all(h, data) == data.size() && FlushFileBuffers(h) != 0;
}

std::optional<LONGLONG> size_of(HANDLE h) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        return std::nullopt;
    }
    return size.QuadPart;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writers hold a lock on one byte far past any real end of file while they
// append. FILE_APPEND_DATA alone keeps each write at the end on a local
// disk, but not on every network share (nor under Wine), where two programs
// appending at once could overwrite each other's row.
class AppendLock {
  public:
    explicit AppendLock(HANDLE h) : h_(h) {
        overlapped_.Offset = 0xFFFFFFFEu;
        overlapped_.OffsetHigh = 0x7FFFFFFFu;
        locked_ = LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped_) != 0;
    }
    ~AppendLock() {
        if (locked_) {
            UnlockFileEx(h_, 0, 1, 0, &overlapped_);
        }
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

  private:
    HANDLE h_;
    OVERLAPPED overlapped_{};
    bool locked_ = false;
};

bool read_at(HANDLE h, char* buf, DWORD n, LONGLONG at, DWORD& got) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    got = 0;
    return ReadFile(h, buf, n, &got, &where) != 0;
}

// A file, not a folder, a link or junction, a device or a pipe.
bool is_plain_file(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        return false;
    }
    return (info.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Marked read-only on purpose; the mark holds even where the system would
// let this user write (Wine run by root, say).
bool is_read_only(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// With FILE_APPEND_DATA (and no FILE_WRITE_DATA) every write goes to the end
// of the file, as O_APPEND does; CR LF goes first when the last line has no
// end. A partial row is cut off again, unless someone else appended since.
Append append_existing(Handle& file, const fs::path& path, const LogFormat& format,
                       const std::string& row) {
    if (!is_plain_file(file.h)) {
        return Append::refused;
    }
    if (is_read_only(file.h)) {
        return Append::failed;
    }
    std::optional<LONGLONG> before;
    std::optional<LONGLONG> after;
    size_t written = 0;
    bool ok = false;
    {
        AppendLock lock(file.h);
        before = size_of(file.h);
        if (!before) {
            return Append::failed;
        }
        std::string data;
        if (*before > 0) {
            std::string head(static_cast<size_t>(std::min<LONGLONG>(*before, 4096)), '\0');
            DWORD got = 0;
            if (!read_at(file.h, head.data(), static_cast<DWORD>(head.size()), 0, got) ||
                got == 0) {
                return Append::failed;
            }
            head.resize(got);
            if (!is_own_log(head, format)) {
                return Append::refused;
            }
            char last = '\n';
            if (!read_at(file.h, &last, 1, *before - 1, got) || got != 1) {
                return Append::failed;
            }
            if (last != '\n') {
                data = "\r\n";
            }
        } else if (format.header_in_empty_file) {
            data = format.header;
        }
        data += row;
        written = write_all(file.h, data);
        ok = written == data.size() && FlushFileBuffers(file.h) != 0;
        after = size_of(file.h);
    }
    ok = file.close() && ok;
    if (!ok && written > 0 && before && after &&
        *after == *before + static_cast<LONGLONG>(written)) {
        Handle cut(CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        LARGE_INTEGER at{};
        at.QuadPart = *before;
        if (cut.ok() && size_of(cut.h) == after &&
            SetFilePointerEx(cut.h, at, nullptr, FILE_BEGIN)) {
            SetEndOfFile(cut.h);
        }
    }
    return ok ? Append::done : Append::failed;
}

enum class Created { yes, exists, failed };

fs::path private_name(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() /
           (L"." + file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
            L"." + std::to_wstring(counter++) + L".tmp");
}

bool write_private(const fs::path& temp, const std::string& contents) {
    Handle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.ok()) {
        return false;
    }
    const bool written = write_flushed(out.h, contents);
    if (!out.close() || !written) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

// Header and row go into a private file first, which is then moved under the
// real name; the move never replaces, so the file appears whole or not at all.
Created create_whole(const fs::path& file, const std::string& contents) {
    const fs::path temp = private_name(file);
    if (!write_private(temp, contents)) {
        return Created::failed;
    }
    if (MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return Created::yes;
    }
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Created::exists
                                                                       : Created::failed;
}

std::wstring folded(const fs::path& p) {
    std::wstring s = p.lexically_normal().wstring();
    for (wchar_t& c : s) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    }
    while (!s.empty() && s.back() == L'\\') {
        s.pop_back();
    }
    return s;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::optional<fs::path> result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) {
        result = fs::path(path);
    }
    CoTaskMemFree(path);
    return result;
}

}  // namespace

Append append_row(const fs::path& file, const LogFormat& format, const std::string& row) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Read access for the lock, the header and the last byte; writes
        // still go to the end alone. A link or junction is opened as itself.
        Handle existing(CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, SHARE_ALL,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (existing.ok()) {
            return append_existing(existing, file, format, row);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            // Held open without write sharing, read-only, a folder: what is it?
            const DWORD attributes = GetFileAttributesW(file.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                return Append::no_file;
            }
            return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                  FILE_ATTRIBUTE_DEVICE)) != 0
                       ? Append::refused
                       : Append::failed;
        }
        switch (create_whole(file, format.header + row)) {
            case Created::yes:
                return Append::done;
            case Created::failed:
                return Append::no_file;
            case Created::exists:
                break;  // another process made it first: append to it
        }
    }
    return Append::failed;
}

FileLock::FileLock(const fs::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    handle_ = reinterpret_cast<long long>(h);
    OVERLAPPED whole{};
    held_ = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole) != 0;
}

FileLock::~FileLock() {
    if (handle_ != -1) {
        // Closing the handle releases the lock.
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

long long current_process_id() { return static_cast<long long>(GetCurrentProcessId()); }

// A process's creation time, which a later process with the same number lacks.
static std::string process_identity(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return {};
    }
    return std::to_string((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                          created.dwLowDateTime);
}

std::string current_process_identity() { return process_identity(GetCurrentProcess()); }

bool process_running(long long pid, const std::string& identity) {
    if (pid <= 0 || pid > 0xFFFFFFFFLL) {
        return false;
    }
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(pid));
    if (process == nullptr) {
        // Another user's process cannot be opened, but is running.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    const std::string now = process_identity(process);
    CloseHandle(process);
    return running && (identity.empty() || now.empty() || now == identity);
}

bool is_system_location(const fs::path& dir) {
    std::error_code ec;
    const std::wstring d = folded(fs::absolute(dir, ec));
    for (REFKNOWNFOLDERID id :
         {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_Windows}) {
        const auto root = known_folder(id);
        if (!root) {
            continue;
        }
        const std::wstring r = folded(*root);
        if (!r.empty() && d.compare(0, r.size(), r) == 0 &&
            (d.size() == r.size() || d[r.size()] == L'\\')) {
            return true;
        }
    }
    return false;
}

void report_lost_row(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace session_log_files
}  // namespace hwirodam
