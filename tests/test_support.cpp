/*
 * Supports the tests with temporary directories, SDL start-up, whole-file reading and writing, and
 * Python run as a subprocess. The most involved helper forks a child that mounts a tiny tmpfs,
 * fills it and runs a callback there. The child hands its result back through a file beside the
 * mount, and its exit code tells the parent whether the mount could be made at all.
 */
#include "test_support.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace hwirodam::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("hwirodam-test-" + std::to_string(rd()));
        std::error_code ec;
        // False for a name that already exists, so a directory left by another run is never
        // adopted; the loop draws a new number instead.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore rights a test may have taken away, so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Must come before the iterator's increment, which opens this entry if it is a directory
        // and needs the rights to do so.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

SdlSession::SdlSession() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    // SDL_ttf may still be up from an earlier session, as the destructor shuts nothing down.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    }
}

SdlSession::~SdlSession() {}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string run_python(const std::string& script, const std::vector<std::string>& args) {
    TempDir dir;
    fs::path script_path = dir.path() / "oracle.py";
    write_file(script_path, script);
    std::string command = std::string(HWIRODAM_TEST_PYTHON) + " '" + script_path.string() + "'";
    for (const auto& arg : args) {
        // The single quotes keep spaces intact in the shell that popen starts, so an argument must
        // not contain a single quote itself.
        command += " '" + arg + "'";  // args are paths made by the tests
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start python";
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    // Not fatal: the output is still returned after a failure. Only stdout is captured.
    EXPECT_EQ(status, 0) << "python failed; output:\n" << output;
    return output;
}

bool make_fifo(const fs::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

namespace {

bool write_whole(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    // One write call, with a short count treated as failure; the kernel's id map files must be
    // written in a single call.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// A mount namespace of the child's own: as root directly, else as the root
// of a user namespace of its own.
bool own_mount_namespace() {
    if (::unshare(CLONE_NEWNS) == 0) {
        return true;
    }
    // Read before unshare, since an unmapped id in the new user namespace no longer shows the real
    // one.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    // Without privileges, the kernel refuses gid_map until setgroups is denied.
    write_whole("/proc/self/setgroups", "deny");
    // For uid 1000 this writes "0 1000 1": root inside is user 1000 outside, for a range of one
    // id.
    return write_whole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write_whole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

std::optional<std::string> on_full_file_system(const OnMount& prepare, const OnMount& body) {
    TempDir dir;
    const fs::path mount = dir.path() / "small";
    const fs::path result = dir.path() / "result";
    fs::create_directories(mount);
    // Empties the stdio buffers so that the child does not inherit pending output and print it
    // twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // Private propagation keeps the tmpfs out of the parent's view. Code 3 means no mount
        // could be made, which the parent turns into nullopt. _exit skips destructors, so the
        // child never deletes the directory the parent still uses.
        if (!own_mount_namespace() ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") != 0) {
            ::_exit(3);
        }
        // The returned string is dropped; only the one from body reaches the caller.
        prepare(mount);
        // Filled to the last block; whatever fits in what is left is tiny.
        const int fd = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(512, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // Single bytes use up any remainder smaller than a 512-byte block.
        while (fd >= 0 && ::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
        const std::string out = body(mount);
        ::_exit(write_whole(result, out) ? 0 : 4);
    }
    int status = 0;
    // Repeats when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        return std::nullopt;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return read_file(result);
}

fs::path korean_font_path() { return fs::u8path(HWIRODAM_TEST_ASSET_FONT); }

void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void unset_env(const char* name) { ::unsetenv(name); }

}  // namespace hwirodam::test
