// Opening a file the game wrote with the system's own program for it (the
// report in the browser). Each system has its own source file, chosen by CMake.
#pragma once

#include <filesystem>

namespace hwirodam {

// Asks the system to show `file`; false when it could not be asked, or said
// at once that it cannot. Never through a shell: the path is one argument.
bool open_with_system(const std::filesystem::path& file);

}  // namespace hwirodam
