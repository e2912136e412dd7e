// The desktop's own file chooser through the XDG desktop portal
// (org.freedesktop.portal.FileChooser over the session bus), asked before
// zenity and kdialog. Linux only; file_chooser_posix.cpp calls it.
#pragma once

#include "system/file_chooser.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hwirodam {

// UNAVAILABLE when there is no session bus, no portal on it, no libdbus, or
// a portal that does not take the request in time: the next chooser is asked.
// `parent_window` is the portal's handle of the game's window ("x11:1a2b"),
// empty when unknown.
ChosenFile choose_file_by_portal(ChooserKind kind, const std::string& title,
                                 const std::filesystem::path& suggested,
                                 const std::string& parent_window);

// The path a file:// URI names, its %XX escapes decoded; nothing for another
// scheme, another host, a bad escape or a NUL.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

// The game's focused window as the portal names a parent ("x11:<id>"), so
// that the chooser stands over it; empty where it cannot be named (Wayland).
std::string chooser_parent_window();

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's
// $XDG_RUNTIME_DIR/bus socket; empty when there is neither (no bus is
// started for the game).
std::string session_bus_address();

}  // namespace hwirodam
