// Session log files on Linux, macOS and the browser's in-memory file system.
#include "session_log_files.h"
#include "shared_session_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

LocalTime local_wall_clock_now() {
    using std::chrono::system_clock;
    const LocalTime now = system_clock::now();
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    std::time_t t = system_clock::to_time_t(whole);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) {
        return now;
    }
    return system_clock::from_time_t(::timegm(&local)) + (now - whole);
}

namespace session_log_files {

namespace {

// Writes all of `data`; returns the number of bytes that reached the file.
size_t write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Devices and some file systems cannot sync; that is not a lost write.
bool sync_ok(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

bool write_synced(int fd, const std::string& data) {
    return write_all(fd, data) == data.size() && sync_ok(fd);
}

// The row onto an existing file. A partial row is cut off again, unless
// someone else appended since.
bool append_existing(int fd, const std::string& row) {
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    const size_t written = write_all(fd, row);
    bool ok = written == row.size() && sync_ok(fd);
    if (!ok && regular && written > 0) {
        struct stat after {};
        if (::fstat(fd, &after) == 0 &&
            after.st_size == before.st_size + static_cast<off_t>(written)) {
            (void)::ftruncate(fd, before.st_size);
        }
    }
    return ::close(fd) == 0 && ok;
}

enum class Created { yes, exists, failed };

// Header and row go into a private file first, which is then linked under the
// real name: link() never replaces, so the file appears whole or not at all.
Created create_whole(const fs::path& file, const std::string& contents) {
    static std::atomic<unsigned> counter{0};
    const fs::path temp =
        file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) +
                              "." + std::to_string(counter++) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Created::failed;
    }
    const bool written = write_synced(fd, contents);
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return Created::failed;
    }
    if (::link(temp.c_str(), file.c_str()) == 0) {
        ::unlink(temp.c_str());
        return Created::yes;
    }
    const int link_error = errno;
    ::unlink(temp.c_str());
    if (link_error == EEXIST) {
        return Created::exists;
    }
    // No hard links here (FAT, some network shares): create in place. Only
    // two first writes within the same instant can still meet there.
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno == EEXIST ? Created::exists : Created::failed;
    }
    const bool ok = write_synced(fd, contents);
    if (::close(fd) != 0 || !ok) {
        ::unlink(file.c_str());
        return Created::failed;
    }
    return Created::yes;
}

bool is_below(const fs::path& dir, const fs::path& root) {
    auto d = dir.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++d) {
        if (d == dir.end() || *d != *r) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool append_row(const fs::path& file, const std::string& header, const std::string& row) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            return append_existing(fd, row);
        }
        if (errno != ENOENT) {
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
    static const char* const roots[] = {"/usr",          "/opt",     "/bin",   "/sbin", "/lib",
                                        "/lib64",        "/etc",     "/snap",  "/nix",  "/gnu",
                                        "/Applications", "/Library", "/System"};
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec).lexically_normal();
    // /lib may be a link into /usr; the real place counts as well.
    fs::path real = fs::weakly_canonical(absolute, ec);
    for (const char* root : roots) {
        if (is_below(absolute, root) || (!ec && is_below(real, root))) {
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
