// Linux and the BSDs: the desktop's chooser through its portal, else zenity,
// else kdialog, each started with posix_spawnp and an argument vector, so no
// character of a path or title means anything to a shell. The chosen path
// comes back on the chooser's standard output.
#include "system/file_chooser.h"
#include "system/file_chooser_portal.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. Passing it on gives the chooser this process's
// environment, such as DISPLAY and the locale.
extern char** environ;

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

// Exit 0 with a path: chosen; exit 1: closed; anything else, or no such
// program: not there.
ChosenFile run(std::vector<std::string> args) {
    // The pointers lead into the strings of args, taken by value so that they are writable and
    // outlive the spawn. The null ends the vector.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The result is an error number, not -1 with errno. Where a missing program is only noticed in
    // the child, that exits with 127 and ends as unavailable further down.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now; while it stayed open, the read loop would never see
    // the end of the output.
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    std::string text;
    char buffer[4096];
    // Read to the end before waiting: a child blocked on a full pipe would never exit. A read
    // broken off by a signal is tried again.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A chooser killed by a signal has given no answer, so the caller may try the next one.
    if (!WIFEXITED(status)) return {};
    if (WEXITSTATUS(status) == 1) return {ChosenFile::Status::CANCELLED, {}};
    if (WEXITSTATUS(status) != 0) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return {ChosenFile::Status::CANCELLED, {}};
    return {ChosenFile::Status::CHOSEN, fs::path(text)};
}

}  // namespace

ChosenFile choose_file(ChooserKind kind, const std::string& title, const fs::path& suggested) {
    const ChosenFile portal =
        choose_file_by_portal(kind, title, suggested, chooser_parent_window());
    // CANCELLED returns here too, so closing one dialog does not bring up the next. Only
    // UNAVAILABLE falls through, here and after zenity.
    if (portal.status != ChosenFile::Status::UNAVAILABLE) return portal;
    const bool save = kind == ChooserKind::SAVE;
    const bool photo = kind == ChooserKind::OPEN_PHOTO;
    std::vector<std::string> zenity = {
        "zenity", "--file-selection", "--title=" + title, "--filename=" + suggested.string(),
        photo ? "--file-filter=*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP"
              : "--file-filter=*.json"};
    if (save) {
        zenity.emplace_back("--save");
        zenity.emplace_back("--confirm-overwrite");
    }
    ChosenFile chosen = run(zenity);
    if (chosen.status != ChosenFile::Status::UNAVAILABLE) return chosen;
    const std::vector<std::string> kdialog = {
        "kdialog",
        save ? "--getsavefilename" : "--getopenfilename",
        suggested.string(),
        photo ? "*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP" : "*.json",
        "--title",
        title};
    // The last chooser: its UNAVAILABLE goes to the caller.
    return run(kdialog);
}

fs::path user_home_dir() {
    // An empty HOME counts as unset, and the account database is asked instead.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* account = ::getpwuid(::getuid()); account != nullptr) return account->pw_dir;
    return {};
}

}  // namespace hwirodam
