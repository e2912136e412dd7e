// A way to make one frame throw, compiled in only for the failure tests
// (CMake option HWIRODAM_TEST_FAULTS); every other build answers false.
#pragma once

#include <SDL.h>

namespace hwirodam {

bool is_test_fault(const SDL_Event& event);

}  // namespace hwirodam
