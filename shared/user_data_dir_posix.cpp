// The per-user data folder on Linux, the BSDs and macOS.
#include "user_data_dir.h"

#include "utf8.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return utf8_path(value);
}

// HOME, or the account's home when a service or `env -i` left it unset.
std::optional<fs::path> home_dir() {
    if (auto home = absolute_env("HOME")) {
        return home;
    }
    std::vector<char> buf(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return utf8_path(found->pw_dir);
}

}  // namespace

std::optional<fs::path> user_data_dir(const std::string& program) {
    const fs::path name = utf8_path(program);
#if defined(__APPLE__)
    if (auto home = home_dir()) {
        return *home / "Library" / "Application Support" / name;
    }
    return std::nullopt;
#else
    // A data home that names a file cannot hold folders: the default then.
    if (auto data = absolute_env("XDG_DATA_HOME")) {
        std::error_code ec;
        const fs::file_status status = fs::status(*data, ec);
        if (!fs::exists(status) || fs::is_directory(status)) {
            return *data / name;
        }
    }
    if (auto home = home_dir()) {
        return *home / ".local" / "share" / name;
    }
    return std::nullopt;
#endif
}

}  // namespace hwirodam
