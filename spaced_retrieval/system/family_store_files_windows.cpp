// The facts file replaced whole on Windows: a private file beside it,
// flushed, then moved over it with the move written through.
#include "family/family_store.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

// Builds the new contents in a temporary file in the target's own folder and moves it over the
// target only once everything is written, flushed and closed, so a failure before that leaves the
// old file as it was.
bool replace_file_atomically(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    const fs::path dir = file.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    if (ec) return false;

    fs::path temporary = file;
    temporary += L".new-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::size_t done = 0;
    // Once false, it skips every later write and the flush, yet the handle is still closed.
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD wrote = 0;
        // WriteFile takes a 32-bit count, so at most 1 MiB goes per call: 2.5 MiB takes three
        // calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = ::WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = ok && ::FlushFileBuffers(h);
    ok = ::CloseHandle(h) && ok;
    if (!ok || !::MoveFileExW(temporary.c_str(), file.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace hwirodam
