// Linux and the other POSIX desktops: signals, and Xlib's fatal I/O error
// when the X server goes away.
#include "platform_exit.h"

#include <SDL.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace hwirodam {

namespace {

volatile sig_atomic_t exit_signal = 0;

void on_exit_signal(int) { exit_signal = 1; }

std::function<void()>& display_loss_finish() {
    static std::function<void()> finish;
    return finish;
}

// Xlib calls this when the connection to the X server breaks; it must not
// return (Xlib would exit with status 1).
int on_x_io_error(void*) {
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

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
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

void install_display_loss_handler(std::function<void()> finish) {
    display_loss_finish() = std::move(finish);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // SDL loads Xlib itself; the handler goes into that same library.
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
    dlclose(xlib);
}

bool display_available() {
#if defined(__APPLE__)
    return true;
#else
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("SDL_VIDEODRIVER");
#endif
}

}  // namespace hwirodam
