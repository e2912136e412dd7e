// The browser: the page owns the display and its closing; nothing to catch.
#include "system/platform_exit.h"

namespace hwirodam {

void install_exit_signals() {}
bool exit_signal_received() { return false; }
void install_display_loss_handler(std::function<void()>, SDL_Window*) {}
std::string display_problem() { return {}; }
std::string display_problem_after_start() { return {}; }

}  // namespace hwirodam
