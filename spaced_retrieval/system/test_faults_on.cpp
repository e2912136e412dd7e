// The failure tests' build: F9 stands for an error no fallback absorbs.
#include "system/test_faults.h"

namespace hwirodam {

bool is_test_fault(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F9 && event.key.repeat == 0;
}

}  // namespace hwirodam
