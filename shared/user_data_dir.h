// The per-user data folder of a program of the family: where its records,
// its waiting rows, its checkpoints and its players' settings live. One
// implementation per system: user_data_dir_posix.cpp, user_data_dir_windows.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hwirodam {

// <data home>/<program>, not created here. Linux and the BSDs: XDG_DATA_HOME
// when it is an absolute path that is not a file, else ~/.local/share, with
// the home from the account database when HOME is unset; macOS:
// ~/Library/Application Support; Windows: %APPDATA%. Nothing when the system
// names no home at all: a program's own folder is never taken instead.
std::optional<std::filesystem::path> user_data_dir(const std::string& program);

}  // namespace hwirodam
