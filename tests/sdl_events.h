// Real SDL input events as the platform would deliver them, for the programs
// that drive the game: the engine tests, the scene driver and the soak.
#pragma once

#include <SDL.h>

namespace hwirodam::events {

inline SDL_Event key(SDL_Keycode sym, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
}

// A mouse button; `which` SDL_TOUCH_MOUSEID is the press SDL makes from a touch.
inline SDL_Event button(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0,
                        Uint32 type = SDL_MOUSEBUTTONDOWN) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A finger at normalised coordinates (nominally 0 to 1).
inline SDL_Event finger(float x, float y, Uint32 type = SDL_FINGERDOWN) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 1;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1.0f;
    return e;
}

// Positive y turns away from the user.
inline SDL_Event wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = static_cast<float>(y);
    e.wheel.direction = direction;
    return e;
}

inline SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

}  // namespace hwirodam::events
