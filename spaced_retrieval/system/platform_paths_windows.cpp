// Where a copy of the game keeps its data on Windows: assets/ beside
// hwirodam.exe, in the unpacked folder or the installed one alike.
#include "platform_utils.h"

#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

std::optional<fs::path> packaged_data_dir(const fs::path& executable_dir) {
    std::error_code ec;
    if (!fs::is_directory(executable_dir / "assets", ec)) {
        return std::nullopt;
    }
    fs::path absolute = fs::weakly_canonical(executable_dir, ec);
    return ec ? fs::absolute(executable_dir, ec).lexically_normal() : absolute;
}

std::optional<fs::path> packaged_log_dir(const fs::path& data_dir) {
    // A portable folder keeps its records beside the program; the logger
    // sends them per user when that folder is Program Files or not writable.
    return data_dir / "session_logs";
}

}  // namespace hwirodam
