// Preloaded into a program under the start-up bench: on its first
// SDL_UpdateWindowSurface it writes the monotonic time (ns) and the window's
// size to the descriptor in FIRST_FRAME_FD. The program itself is unchanged.
#include <SDL.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Real = int (*)(SDL_Window*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    static bool reported = false;
    const int result = real(window);
    if (!reported) {
        reported = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (const char* fd = std::getenv("FIRST_FRAME_FD")) {
            char line[96];
            const int n = std::snprintf(
                line, sizeof line, "%lld %d %d\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, w, h);
            if (write(std::atoi(fd), line, static_cast<size_t>(n)) < 0) {
                std::perror("first_frame_probe");
            }
        }
    }
    return result;
}
