// The facts file replaced whole on Linux, macOS and the browser's file
// system: a private file beside it, synced, then renamed over it.
#include "family/family_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Some file systems cannot sync; that is no lost write.
bool sync_ok(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

}  // namespace

bool replace_file_atomically(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    const fs::path dir = file.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    if (ec) return false;

    fs::path temporary = file;
    temporary += ".new-" + std::to_string(::getpid());
    // Only the user reads the family's facts.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes) && sync_ok(fd);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir_fd >= 0) {
        (void)sync_ok(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

}  // namespace hwirodam
