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

// With FILE_APPEND_DATA (and no FILE_WRITE_DATA) every write goes to the end
// of the file, as O_APPEND does. A partial row is cut off again, unless
// someone else appended since.
bool append_existing(Handle& file, const fs::path& path, const std::string& row) {
    std::optional<LONGLONG> before;
    std::optional<LONGLONG> after;
    size_t written = 0;
    bool ok = false;
    {
        AppendLock lock(file.h);
        before = size_of(file.h);
        written = write_all(file.h, row);
        ok = written == row.size() && FlushFileBuffers(file.h) != 0;
        after = size_of(file.h);
    }
    ok = file.close() && ok;
    if (!ok && written > 0 && before && after &&
        *after == *before + static_cast<LONGLONG>(written)) {
        Handle cut(CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER at{};
        at.QuadPart = *before;
        if (cut.ok() && size_of(cut.h) == after &&
            SetFilePointerEx(cut.h, at, nullptr, FILE_BEGIN)) {
            SetEndOfFile(cut.h);
        }
    }
    return ok;
}

enum class Created { yes, exists, failed };

// Header and row go into a private file first, which is then moved under the
// real name; the move never replaces, so the file appears whole or not at all.
Created create_whole(const fs::path& file, const std::string& contents) {
    static std::atomic<unsigned> counter{0};
    const fs::path temp = file.parent_path() / (L"." + file.filename().wstring() + L"." +
                                                std::to_wstring(GetCurrentProcessId()) + L"." +
                                                std::to_wstring(counter++) + L".tmp");
    {
        Handle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.ok()) {
            return Created::failed;
        }
        const bool written = write_flushed(out.h, contents);
        if (!out.close() || !written) {
            DeleteFileW(temp.c_str());
            return Created::failed;
        }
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

bool append_row(const fs::path& file, const std::string& header, const std::string& row) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Read access only for the lock; writes still go to the end alone.
        Handle existing(CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, SHARE_ALL,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (existing.ok()) {
            return append_existing(existing, file, row);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return false;
        }
        switch (create_whole(file, header + row)) {
            case Created::yes:
                return true;
            case Created::failed:
                return false;
            case Created::exists:
                break;  // another process made it first: append to it
        }
    }
    return false;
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
