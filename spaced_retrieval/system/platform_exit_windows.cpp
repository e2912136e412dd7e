// Windows: the console window closing or the user logging off end the game
// as a closed window does. The desktop is always there.
#include "system/platform_exit.h"

#include <windows.h>

namespace hwirodam {

namespace {

volatile LONG exit_requested = 0;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterlockedExchange(&exit_requested, 1);
            // Give the frame loop a moment to write the session's row.
            Sleep(2000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void install_exit_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
bool exit_signal_received() { return InterlockedCompareExchange(&exit_requested, 0, 0) != 0; }
void install_display_loss_handler(std::function<void()>, SDL_Window*) {}
std::string display_problem() { return {}; }
std::string display_problem_after_start() { return {}; }

}  // namespace hwirodam
