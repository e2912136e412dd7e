// The game's window named for the portal. Its own file: the X11 headers
// SDL_syswm.h brings define words (Status, None) the chooser's code uses.
#include "system/file_chooser_portal.h"

// After the game's headers, whose names the X11 macros would change.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

namespace hwirodam {

std::string chooser_parent_window() {
    SDL_Window* window = SDL_GetKeyboardFocus();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        char name[32];
        std::snprintf(name, sizeof name, "x11:%lx",
                      static_cast<unsigned long>(info.info.x11.window));
        return name;
    }
#endif
    return {};
}

}  // namespace hwirodam
