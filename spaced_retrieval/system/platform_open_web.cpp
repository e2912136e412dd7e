// The browser: the page prints its own summary; the game opens nothing.
#include "system/platform_open.h"

namespace hwirodam {

bool open_with_system(const std::filesystem::path&) { return false; }

}  // namespace hwirodam
