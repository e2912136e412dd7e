// Ways the game ends that come from outside it: the terminal closes, the
// session is being ended, the display goes away. Each system has its own
// source file, chosen by CMake.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace hwirodam {

// Catches the signals that end the game as a closed window does (the
// terminal's hang-up, termination, interrupt, quit); before SDL starts.
void install_exit_signals();
// One of those arrived; the frame step then ends the loop as a close would.
bool exit_signal_received();

// When the display goes away under the running game, or another program
// destroys `window`, `finish` still runs (the session is finished) and the
// process ends with status 0. Installed once the window is open; replaced by
// a later call.
void install_display_loss_handler(std::function<void()> finish, SDL_Window* window = nullptr);

// Why there is no display to show the window on, when no video driver was
// named: none is set, or the one set cannot be reached, so the game would
// run unseen. Empty when there is one.
std::string display_problem();
// Once SDL has started its video: why the window would still go unseen (SDL
// fell back to drawing off screen); empty when it shows. Ends the check's
// own hold on the display.
std::string display_problem_after_start();

}  // namespace hwirodam
