// Session log files on Linux, macOS and the browser's in-memory file system.
#include "session_log_files.h"
#include "shared_session_logger.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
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

ssize_t read_at(int fd, char* buf, size_t n, off_t at) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, buf, n, at);
    } while (got < 0 && errno == EINTR);
    return got;
}

// The row onto an existing file, after CR LF when its last line has no end.
// A partial row is cut off again, unless someone else appended since.
Append append_existing(int fd, const LogFormat& format, const std::string& row) {
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } closer{fd};
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return Append::failed;
    }
    if (!S_ISREG(before.st_mode)) {
        return Append::refused;
    }
    // No write bit at all: someone made the file read-only on purpose,
    // which holds even for a player with every right.
    if ((before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return Append::failed;
    }
    // Two copies ending at once must not both mend a missing line end.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &before) != 0) {
        return Append::failed;
    }
    std::string data;
    if (before.st_size > 0) {
        std::string head(static_cast<size_t>(std::min<off_t>(before.st_size, 4096)), '\0');
        const ssize_t got = read_at(fd, head.data(), head.size(), 0);
        if (got <= 0) {
            return Append::failed;
        }
        head.resize(static_cast<size_t>(got));
        if (!is_own_log(head, format)) {
            return Append::refused;
        }
        char last = '\n';
        if (read_at(fd, &last, 1, before.st_size - 1) != 1) {
            return Append::failed;
        }
        if (last != '\n') {
            data = "\r\n";
        }
    } else if (format.header_in_empty_file) {
        data = format.header;
    }
    data += row;
    const size_t written = write_all(fd, data);
    const bool ok = written == data.size() && sync_ok(fd);
    if (!ok && written > 0) {
        struct stat after {};
        if (::fstat(fd, &after) == 0 &&
            after.st_size == before.st_size + static_cast<off_t>(written)) {
            (void)::ftruncate(fd, before.st_size);
        }
    }
    closer.fd = -1;
    return ::close(fd) == 0 && ok ? Append::done : Append::failed;
}

enum class Created { yes, exists, failed };

fs::path private_name(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) +
                                 "." + std::to_string(counter++) + ".tmp");
}

// Header and row go into a private file first, which is then linked under the
// real name: link() never replaces, so the file appears whole or not at all.
Created create_whole(const fs::path& file, const std::string& contents) {
    const fs::path temp = private_name(file);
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
    fd =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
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

// Linux: the boot, and the process's start in clock ticks since then.
std::string identity_of(long long pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) {
        return {};
    }
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, stat);
    std::fclose(stat);
    std::string_view line(buf, n);
    const size_t paren = line.rfind(')');
    if (paren == std::string_view::npos) {
        return {};
    }
    // Fields after the command name start at the third, the state.
    size_t at = paren + 1;
    std::string_view field;
    for (int i = 3; i <= 22 && at < line.size(); ++i) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) {
            return {};
        }
        const size_t end = std::min(line.find(' ', at), line.size());
        field = line.substr(at, end - at);
        at = end;
    }
    char boot[64] = {};
    if (std::FILE* b = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
        if (std::fgets(boot, sizeof boot, b) == nullptr) {
            boot[0] = '\0';
        }
        std::fclose(b);
    }
    std::string id(boot);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
        id.pop_back();
    }
    return id + "/" + std::string(field);
}

}  // namespace

Append append_row(const fs::path& file, const LogFormat& format, const std::string& row) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Read access for the header and the last byte; O_NONBLOCK so that
        // a FIFO at the path cannot hold the game in open().
        int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            return append_existing(fd, format, row);
        }
        if (errno != ENOENT) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) != 0) {
                return Append::no_file;
            }
            return S_ISREG(st.st_mode) ? Append::failed : Append::refused;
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
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return;
    }
    handle_ = fd;
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    held_ = locked == 0;
}

FileLock::~FileLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));  // releases the lock
    }
}

long long current_process_id() { return ::getpid(); }

std::string current_process_identity() { return identity_of(::getpid()); }

bool process_running(long long pid, const std::string& identity) {
    if (pid <= 0 || static_cast<pid_t>(pid) != pid) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    // The number may belong to a later process (after a restart, say).
    const std::string now = identity_of(pid);
    return identity.empty() || now.empty() || now == identity;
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
