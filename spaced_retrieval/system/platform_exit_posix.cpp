// Linux and the other POSIX desktops: signals, Xlib's fatal I/O error when
// the X server goes away, an X error on the game's own window when another
// program destroys it, and a display that is named but cannot be reached.
#include "system/platform_exit.h"

#include <SDL.h>

#if __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#define HWIRODAM_HAS_X11 1
#endif

#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace hwirodam {

namespace {

volatile sig_atomic_t exit_signal = 0;

void on_exit_signal(int) { exit_signal = 1; }

std::function<void()>& display_loss_finish() {
    static std::function<void()> finish;
    return finish;
}

// The session's row, then status 0: what a closed window does, for a window
// that can no longer be shown.
[[noreturn]] void end_with_the_row() {
    static bool running = false;
    if (!running) {
        running = true;
        try {
            if (display_loss_finish()) {
                display_loss_finish()();
            }
        } catch (...) {
        }
    }
    std::fflush(nullptr);
    _exit(0);
}

// Xlib calls this when the connection to the X server breaks; it must not
// return (Xlib would exit with status 1).
int on_x_io_error(void*) { end_with_the_row(); }

// Xlib's XErrorEvent, whose layout is part of its ABI; only the resource
// is read.
struct XErrorEventFields {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using XErrorHandlerFn = int (*)(void*, void*);
XErrorHandlerFn previous_x_error_handler = nullptr;
unsigned long game_x_window = 0;

// Another program destroyed the game's window (xdotool windowclose, a
// crashed window manager): SDL's next call on it fails. Errors about
// anything else go on to the handler before.
int on_x_error(void* display, void* event) {
    const auto* e = static_cast<const XErrorEventFields*>(event);
    if (game_x_window != 0 && e != nullptr && e->resourceid == game_x_window) {
        end_with_the_row();
    }
    return previous_x_error_handler != nullptr ? previous_x_error_handler(display, event) : 0;
}

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// In a child process, so that a display on an unreachable host holds the
// start for a few seconds at most, and nothing of Xlib stays in this one.
bool x_display_reachable() {
    void* probe = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (probe == nullptr) {
        return true;  // no Xlib to ask: SDL decides
    }
    dlclose(probe);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return true;
    }
    if (child == 0) {
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        using Open = void* (*)(const char*);
        auto open = xlib ? reinterpret_cast<Open>(dlsym(xlib, "XOpenDisplay")) : nullptr;
        _exit(open != nullptr && open(nullptr) != nullptr ? 0 : 1);
    }
    int status = 0;
    // Asked every millisecond: a reachable display answers within a few, and
    // the window waits for this answer.
    for (int waited_ms = 0; waited_ms < 5000; waited_ms += 1) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        const struct timespec step { 0, 1000L * 1000 };
        nanosleep(&step, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

bool wayland_reachable() {
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || runtime[0] == '\0') {
            return false;
        }
        path = std::string(runtime) + "/" + name;
    }
    struct sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    const bool reached =
        connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}

}  // namespace

void install_exit_signals() {
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        sigaction(sig, &action, nullptr);
    }
    // A closed terminal must not end the game through a failed write.
    signal(SIGPIPE, SIG_IGN);
}

bool exit_signal_received() { return exit_signal != 0; }

void install_display_loss_handler(std::function<void()> finish, SDL_Window* window) {
    display_loss_finish() = std::move(finish);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // SDL loads Xlib itself; the handlers go into that same library.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return;
    }
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler != nullptr) {
        set_handler(on_x_io_error);
    }
    game_x_window = 0;
#ifdef HWIRODAM_HAS_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        game_x_window = static_cast<unsigned long>(info.info.x11.window);
    }
#else
    (void)window;
#endif
    using SetErrorHandler = XErrorHandlerFn (*)(XErrorHandlerFn);
    auto set_error_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (set_error_handler != nullptr && game_x_window != 0) {
        const XErrorHandlerFn before = set_error_handler(on_x_error);
        if (before != on_x_error) {
            previous_x_error_handler = before;
        }
    }
    dlclose(xlib);
}

std::string display_problem() {
#if defined(__APPLE__)
    return {};
#else
    // A driver named on purpose (the dummy driver of the tests, say) runs.
    if (env_set("SDL_VIDEODRIVER")) {
        return {};
    }
    const bool x = env_set("DISPLAY");
    const bool wayland = env_set("WAYLAND_DISPLAY");
    if (!x && !wayland) {
        return "DISPLAY and WAYLAND_DISPLAY are not set";
    }
    if ((x && x_display_reachable()) || (wayland && wayland_reachable())) {
        return {};
    }
    // A stale DISPLAY after a logout, a remote shell: SDL would fall back
    // to drawing off screen, where nobody sees the game.
    std::string named;
    if (x) {
        named = std::string("DISPLAY=") + std::getenv("DISPLAY");
    }
    if (wayland) {
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
                 std::getenv("WAYLAND_DISPLAY");
    }
    return named + " cannot be reached";
#endif
}

}  // namespace hwirodam
