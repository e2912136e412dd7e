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
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace hwirodam {

namespace {

// How long a display may take to answer before it counts as unreachable.
constexpr int DISPLAY_WAIT_MS = 5000;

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
bool x_display_reachable_in_child() {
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
    for (int waited_ms = 0; waited_ms < DISPLAY_WAIT_MS; waited_ms += 1) {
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

// The local display's number from DISPLAY (":0", ":1.0", "unix:0"); none
// for a display on another host, whose name may take long to look up.
std::optional<std::string> local_display_number(const std::string& display) {
    std::string rest = display;
    if (rest.rfind("unix:", 0) == 0) {
        rest.erase(0, 4);
    }
    if (rest.size() < 2 || rest[0] != ':') {
        return std::nullopt;
    }
    const std::size_t end = rest.find('.');
    std::string number = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (number.empty() || number.size() > 8 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return number;
}

// A connection to a local X server, the way Xlib makes it: the abstract
// socket, then the one in /tmp/.X11-unix. -1 when neither takes it.
int connect_local_x(const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false}) {
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.c_str(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + offset + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        if (connect(fd, reinterpret_cast<const struct sockaddr*>(&address), length) == 0) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

// The connection the check made, held until SDL has its own: when the last
// client of an X server leaves, the server resets, and the game's first
// connection would wait for that.
int held_x_connection = -1;

// A local X server is asked in this process: the connection's opening
// request, and any answer (even one refusing a client without a key) within
// the limit means a server that runs. Nothing when there is no local socket.
std::optional<bool> local_x_display_answers(const std::string& display) {
    const std::optional<std::string> number = local_display_number(display);
    if (!number) {
        return std::nullopt;
    }
    const int fd = connect_local_x(*number);
    if (fd < 0) {
        return std::nullopt;
    }
    // Little-endian byte order, protocol 11.0, no authorisation.
    const unsigned char opening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool answered =
        send(fd, opening, sizeof opening, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof opening);
    if (answered) {
        struct pollfd wait {
            fd, POLLIN, 0
        };
        unsigned char reply = 0;
        answered = poll(&wait, 1, DISPLAY_WAIT_MS) == 1 && recv(fd, &reply, 1, 0) == 1;
    }
    if (!answered) {
        close(fd);
        return false;
    }
    held_x_connection = fd;
    return true;
}

bool x_display_reachable() {
    if (const std::optional<bool> local = local_x_display_answers(std::getenv("DISPLAY"))) {
        return *local;
    }
    return x_display_reachable_in_child();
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

std::string unreachable(bool x, bool wayland) {
    std::string named;
    if (x) {
        named = std::string("DISPLAY=") + std::getenv("DISPLAY");
    }
    if (wayland) {
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
                 std::getenv("WAYLAND_DISPLAY");
    }
    return named + " cannot be reached";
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
    return unreachable(x, wayland);
#endif
}

std::string display_problem_after_start() {
    if (held_x_connection >= 0) {
        close(held_x_connection);
        held_x_connection = -1;
    }
#if defined(__APPLE__)
    return {};
#else
    if (env_set("SDL_VIDEODRIVER")) {
        return {};
    }
    // A server that answered but would not take SDL (no key to it, say).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr ||
        (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) {
        return {};
    }
    return unreachable(env_set("DISPLAY"), env_set("WAYLAND_DISPLAY"));
#endif
}

}  // namespace hwirodam
