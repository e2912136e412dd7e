// The game's data files on Linux, macOS and the browser's in-memory file system.
#include "data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace hwirodam::data_files {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor on every return path of the readers; a failed open leaves -1, which is
// skipped. A copy would close the same descriptor twice.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool write_all(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from what was taken.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Devices and some file systems cannot sync; that is not a lost write.
bool sync_ok(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// A rename lasts through a power loss only once the folder holding the name is synced. A bare file
// name has an empty parent, hence ".". Failure is ignored, as the move itself has already
// happened.
void sync_folder(const fs::path& file) {
    const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

std::optional<std::string> read_part(const fs::path& file, std::uintmax_t from, std::uintmax_t to) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
    Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    // An empty or reversed range of a file that opened is an empty string, not nullopt.
    if (to <= from) {
        return bytes;
    }
    bytes.resize(static_cast<size_t>(to - from));
    size_t got = 0;
    while (got < bytes.size()) {
        // pread takes its own offset: with `from` 100 and 30 bytes got, the next read starts at
        // 130.
        const ssize_t n =
            ::pread(in.fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Where the file ended early, this cuts off the zero bytes the first resize filled in.
    bytes.resize(got);
    return bytes;
}

ReadResult read_whole(const fs::path& file, std::uintmax_t max_bytes) {
    ReadResult result;
    // With O_NOFOLLOW a link as the last part of the path fails to open, usually with ELOOP, which
    // is sorted out below.
    Fd in{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        // Saved first, because lstat below may overwrite errno.
        const int error = errno;
        struct stat st {};
        if (error == ENOENT || error == ENOTDIR) {
            result.status = ReadStatus::absent;
        } else if (error == ELOOP || (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
            result.status = ReadStatus::not_a_file;
        } else {
            result.status = ReadStatus::unreadable;
        }
        return result;
    }
    // Asked of the open descriptor rather than the path, so the answer is about the very file
    // being read.
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) {
        result.status = ReadStatus::unreadable;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = ReadStatus::not_a_file;
        return result;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        result.status = ReadStatus::too_large;
        return result;
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result.status = ReadStatus::unreadable;
            return result;
        }
        if (n == 0) {
            break;
        }
        text.append(buf, static_cast<size_t>(n));
        // The file may have grown since fstat, so the limit is held against the bytes really read.
        if (text.size() > max_bytes) {
            result.status = ReadStatus::too_large;
            return result;
        }
    }
    // The text is handed over only here, so any other status comes with an empty text.
    result.status = ReadStatus::ok;
    result.text = std::move(text);
    return result;
}

// The process id keeps processes apart and the atomic counter keeps threads apart, as in
// `.a.csv.812.0.tmp`. Staying in the same folder keeps the later rename within one file system.
fs::path private_name(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) +
                                 "." + std::to_string(counter++) + ".tmp");
}

bool write_new_file(const fs::path& temp, std::string_view contents, bool owner_only) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          owner_only ? 0600 : 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = write_all(fd, contents) && sync_ok(fd);
    // close comes first in the condition so that it runs even after a failed write; its own error
    // also counts as a failed write.
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

Moved move_file(const fs::path& from, const fs::path& to, bool replace) {
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return Moved::failed;
        }
        sync_folder(to);
        return Moved::yes;
    }
    // link() never replaces: of two copies setting a file aside, one wins.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        sync_folder(to);
        return Moved::yes;
    }
    // Must follow the failed link directly, while errno is still its own.
    if (errno == EEXIST) {
        return Moved::target_exists;
    }
    // A folder, or a file system without hard links: rename what is not there yet.
    struct stat st {};
    // rename would replace a file already there, so the target is looked at first. lstat also
    // counts a dangling link as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        return Moved::target_exists;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return Moved::failed;
    }
    sync_folder(to);
    return Moved::yes;
}

}  // namespace hwirodam::data_files
