// The per-user data folder on Windows: %APPDATA%\<program>.
#include "user_data_dir.h"

#include "utf8.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace hwirodam {

namespace fs = std::filesystem;

std::optional<fs::path> user_data_dir(const std::string& program) {
    PWSTR path = nullptr;
    std::optional<fs::path> result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) &&
        path != nullptr && path[0] != L'\0') {
        result = fs::path(path) / utf8_path(program);
    }
    // Freed whether or not the call succeeded, since a null pointer is allowed here. The result is
    // built before this point and holds its own copy of the text.
    CoTaskMemFree(path);
    return result;
}

}  // namespace hwirodam
