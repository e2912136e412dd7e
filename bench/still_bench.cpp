// What a still screen costs: CPU seconds per second of the game left on the
// menu, the study screen and a trial in a real window under Xvfb, with SDL's
// framebuffer acceleration off and left to SDL, against a bare SDL loop that
// only polls events 60 times a second, run beside each screen over the same
// seconds (the machine's other work then weighs on both alike). And the time
// from a key press to the first frame that shows it.
//
// Each figure comes from a child process of its own (SDL reads its
// environment once), on a private Xvfb.
#include "../tests/scenes.h"

#include <SDL.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using hwirodam::ChoiceGame;
using hwirodam::StepProbe;
using hwirodam::scenes::SceneDriver;
using hwirodam::scenes::Screen;

constexpr int WARM_UP_MS = 1000;
constexpr int MEASURE_MS = 10000;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long max_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Figures from any other video driver than a real X11 window mean nothing.
bool on_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        std::fprintf(stderr, "not on X11 but %s\n", driver != nullptr ? driver : "nothing");
        return false;
    }
    return true;
}

struct Window {
    double cpu0 = 0, t0 = 0, cpu1 = 0, t1 = 0;
    std::atomic<long long> steps{0}, presents{0};
    long long steps0 = 0, presents0 = 0, steps1 = 0, presents1 = 0;
};

void print_result(const Window& w) {
    const double wall = w.t1 - w.t0;
    std::printf("RESULT cpu_per_s=%.6f steps_per_s=%.2f presents_per_s=%.2f rss_mb=%.1f\n",
                (w.cpu1 - w.cpu0) / wall, static_cast<double>(w.steps1 - w.steps0) / wall,
                static_cast<double>(w.presents1 - w.presents0) / wall,
                static_cast<double>(max_rss_kb()) / 1024.0);
}

// A bare SDL program: a window, and events polled 60 times a second. With
// `all`, SDL is initialised as the game initialises it (every subsystem, so
// each look at the events also looks for joysticks).
int child_bare(bool all) {
    const Uint32 video = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
    const Uint32 everything = SDL_INIT_EVERYTHING & ~(SDL_INIT_AUDIO | SDL_INIT_HAPTIC);
    if ((!all || (SDL_Init(SDL_INIT_EVERYTHING) != 0 && SDL_Init(everything) != 0)) &&
        SDL_Init(video) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    if (!on_x11()) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1366, 768, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        return 1;
    }
    ChoiceGame::FrameClock clock;
    Window w;
    const double start = now_seconds();
    bool measuring = false;
    while (true) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        ++w.steps;
        const double t = now_seconds() - start;
        if (!measuring && t >= WARM_UP_MS / 1000.0) {
            measuring = true;
            w.cpu0 = cpu_seconds();
            w.t0 = now_seconds();
            w.steps0 = w.steps;
        }
        if (t >= (WARM_UP_MS + MEASURE_MS) / 1000.0) {
            w.cpu1 = cpu_seconds();
            w.t1 = now_seconds();
            w.steps1 = w.steps;
            break;
        }
        clock.tick(hwirodam::FPS);
    }
    print_result(w);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

Screen screen_named(const std::string& name) {
    for (const auto& [screen, screen_name] : hwirodam::scenes::SCREENS) {
        if (name == screen_name) {
            return screen;
        }
    }
    std::fprintf(stderr, "no screen %s\n", name.c_str());
    std::exit(2);
}

// The game on `screen`, left alone in its own loop.
int child_game(const std::string& screen_name) {
    const auto [width, height] = hwirodam::get_optimal_screen_size();
    SceneDriver driver(width, height);
    if (!on_x11()) {
        return 1;
    }
    driver.reach(screen_named(screen_name));
    Window w;
    StepProbe probe;
    probe.after_events = [&] { ++w.steps; };
    probe.after_present = [&] { ++w.presents; };
    // The window opens for a second first, then ten seconds are measured.
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(WARM_UP_MS));
        w.cpu0 = cpu_seconds();
        w.t0 = now_seconds();
        w.steps0 = w.steps;
        w.presents0 = w.presents;
        std::this_thread::sleep_for(std::chrono::milliseconds(MEASURE_MS));
        w.cpu1 = cpu_seconds();
        w.t1 = now_seconds();
        w.steps1 = w.steps;
        w.presents1 = w.presents;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    driver.game->run(&probe);
    timer.join();
    print_result(w);
    return 0;
}

// Down and Up in turn at random moments on a trial: from each press entering
// the event queue to the present of the frame that shows the moved focus.
int child_latency() {
    const auto [width, height] = hwirodam::get_optimal_screen_size();
    SceneDriver driver(width, height);
    if (!on_x11()) {
        return 1;
    }
    driver.reach(Screen::Trial);
    constexpr int PRESSES = 60;
    std::atomic<double> pressed_at{0.0};
    std::vector<double> latencies;
    StepProbe probe;
    probe.after_present = [&] {
        const double at = pressed_at.exchange(0.0);
        if (at > 0.0) {
            latencies.push_back(now_seconds() - at);
        }
    };
    std::thread presser([&] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause_ms(120, 260);
        std::this_thread::sleep_for(std::chrono::milliseconds(WARM_UP_MS));
        for (int i = 0; i < PRESSES; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            SDL_Event e = hwirodam::events::key(i % 2 == 0 ? SDLK_DOWN : SDLK_UP);
            pressed_at = now_seconds();
            SDL_PushEvent(&e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    driver.game->run(&probe);
    presser.join();
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("RESULT presses=0\n");
        return 1;
    }
    const auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<size_t>(q * static_cast<double>(latencies.size())))];
    };
    std::printf("RESULT presses=%zu median_ms=%.2f p95_ms=%.2f max_ms=%.2f\n", latencies.size(),
                1000 * at(0.5), 1000 * at(0.95), 1000 * latencies.back());
    return 0;
}

// ---- Parent -----------------------------------------------------------------

struct Xvfb {
    pid_t pid = -1;
    std::string display;
};

Xvfb start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    Xvfb x;
    x.pid = fork();
    if (x.pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1440x900x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Read to the end of the line; the pipe stays open while Xvfb runs, so a
    // second write of its never meets a closed pipe.
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        x.display += c;
    }
    if (x.display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(1);
    }
    x.display = ":" + x.display;
    return x;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts this program again as a child with `args`.
Child start_child(const char* self, const std::string& display, const char* acceleration,
                  const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (acceleration != nullptr) {
            setenv("SDL_FRAMEBUFFER_ACCELERATION", acceleration, 1);
        } else {
            unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
        }
        std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>("--child")};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Waits for a child; its RESULT line.
std::string finish_child(const Child& child) {
    if (child.pid < 0) {
        return {};
    }
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(child.out, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    const size_t at = out.find("RESULT ");
    if (at == std::string::npos) {
        return {};
    }
    const size_t end = out.find('\n', at);
    return out.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

std::string run_child(const char* self, const std::string& display, const char* acceleration,
                      const std::vector<std::string>& args) {
    return finish_child(start_child(self, display, acceleration, args));
}

double field(const std::string& result, const std::string& name) {
    const size_t at = result.find(name + "=");
    return at == std::string::npos ? -1.0 : std::atof(result.c_str() + at + name.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string what = argv[2];
        if (what == "bare") return child_bare(false);
        if (what == "bare_all") return child_bare(true);
        if (what == "latency") return child_latency();
        return child_game(what);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Xvfb x = start_xvfb();
    // The bare loop that runs beside a screen has an X server of its own:
    // its window must not take the focus from the game's or expose it.
    const Xvfb beside_x = start_xvfb();
    std::printf("Still screens in a real window on Xvfb %s, 1440 x 900 desktop; %d s each\n",
                x.display.c_str(), MEASURE_MS / 1000);
    constexpr double BARE_FACTOR = 1.5;
    constexpr double TRIAL_LIMIT =
        0.006;  // 5 % of what a still trial cost when every frame was drawn
    bool ok = true;
    struct Config {
        const char* label;
        const char* acceleration;
    };
    for (const Config& config : {Config{"SDL_FRAMEBUFFER_ACCELERATION=0", "0"},
                                 Config{"SDL_FRAMEBUFFER_ACCELERATION unset", nullptr}}) {
        std::printf("\n%s\n", config.label);
        std::printf("%-8s %12s %10s %10s %8s %10s %8s\n", "screen", "CPU-s/s", "bare then",
                    "x bare", "steps/s", "presents/s", "RSS MB");
        const std::string video = run_child(argv[0], x.display, config.acceleration, {"bare"});
        std::printf("%-8s %12.4f %10s %10s %8.1f %10s %8.1f\n", "bare-vid",
                    field(video, "cpu_per_s"), "-", "-", field(video, "steps_per_s"), "-",
                    field(video, "rss_mb"));
        const std::string bare = run_child(argv[0], x.display, config.acceleration, {"bare_all"});
        std::printf("%-8s %12.4f %10s %10s %8.1f %10s %8.1f\n", "bare", field(bare, "cpu_per_s"),
                    "-", "-", field(bare, "steps_per_s"), "-", field(bare, "rss_mb"));
        for (const char* screen : {"menu", "study", "trial"}) {
            // The bare loop runs beside each screen over the same seconds, so
            // the machine's other work weighs on both alike.
            const Child game = start_child(argv[0], x.display, config.acceleration, {screen});
            const Child beside =
                start_child(argv[0], beside_x.display, config.acceleration, {"bare_all"});
            const std::string r = finish_child(game);
            const double bare_cpu = field(finish_child(beside), "cpu_per_s");
            const double cpu = field(r, "cpu_per_s");
            const double ratio = bare_cpu > 0 ? cpu / bare_cpu : 0;
            const bool over = cpu < 0 || bare_cpu <= 0 || ratio > BARE_FACTOR ||
                              (std::strcmp(screen, "trial") == 0 && cpu > TRIAL_LIMIT);
            std::printf("%-8s %12.4f %10.4f %10.2f %8.1f %10.2f %8.1f%s\n", screen, cpu, bare_cpu,
                        ratio, field(r, "steps_per_s"), field(r, "presents_per_s"),
                        field(r, "rss_mb"), over ? "  OVER TARGET" : "");
            ok = ok && !over;
        }
    }
    std::printf(
        "\nbare-vid: SDL video only; bare: SDL initialised as the game does it, alone;\n"
        "bare then: the same loop on an X server of its own, beside the screen over the same\n"
        "seconds: the baseline.\n"
        "Targets: each still screen within %.1f x bare; a still trial at most %.3f CPU-s/s\n",
        BARE_FACTOR, TRIAL_LIMIT);

    const std::string latency = run_child(argv[0], x.display, "0", {"latency"});
    const double frame_ms = 1000.0 / hwirodam::FPS;
    const double max_ms = field(latency, "max_ms");
    std::printf("\nKey press to the frame that shows it (trial, Down/Up at random moments): %s\n",
                latency.c_str());
    std::printf("Target: at most one frame (%.1f ms) plus drawing, as before%s\n", frame_ms,
                max_ms < 0 || max_ms > frame_ms + 8.0 ? "  OVER TARGET" : "");
    ok = ok && max_ms >= 0 && max_ms <= frame_ms + 8.0;

    for (const Xvfb& server : {x, beside_x}) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    return ok ? 0 : 1;
}
