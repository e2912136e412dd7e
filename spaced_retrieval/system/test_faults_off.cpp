/*
 * Answers false for every event, so no key raises a fault.
 */
#include "system/test_faults.h"

namespace hwirodam {

bool is_test_fault(const SDL_Event&) { return false; }

}  // namespace hwirodam
