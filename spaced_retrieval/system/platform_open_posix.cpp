// Linux and the BSDs: xdg-open; macOS: open. Started without a shell, the
// path one argument of its own, so no character in it means anything.
#include "system/platform_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace hwirodam {

namespace {

#if defined(__APPLE__)
constexpr const char* OPENER = "open";
#else
constexpr const char* OPENER = "xdg-open";
#endif

// The opener usually hands the file on and ends at once; one that is still
// busy after this long is taken to be showing it, and reaped later.
constexpr int PATIENCE_STEPS = 150;
constexpr useconds_t STEP_US = 20000;

pid_t running_opener = -1;

}  // namespace

bool open_with_system(const std::filesystem::path& file) {
    if (running_opener > 0 && ::waitpid(running_opener, nullptr, WNOHANG) != 0) {
        running_opener = -1;
    }
    // A relative name would be read by the opener as a place on the web.
    const std::string path = std::filesystem::absolute(file).string();
    std::string program = OPENER;
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, OPENER, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    for (int i = 0; i < PATIENCE_STEPS; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        ::usleep(STEP_US);
    }
    running_opener = pid;
    return true;
}

}  // namespace hwirodam
