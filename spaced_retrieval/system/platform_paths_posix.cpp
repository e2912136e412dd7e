// Where an installed copy keeps its data on Linux and macOS: the data
// directory beside the program's bin/ (for example /usr/share/hwirodam).
#include "platform_utils.h"

#include "../shared/utf8.h"

#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

std::optional<fs::path> packaged_data_dir(const fs::path& executable_dir) {
#ifdef HWIRODAM_DATA_SUBDIR
    fs::path data = executable_dir / ".." / utf8_path(HWIRODAM_DATA_SUBDIR);
    std::error_code ec;
    if (!fs::is_directory(data / "assets", ec)) {
        return std::nullopt;
    }
    fs::path absolute = fs::weakly_canonical(data, ec);
    return ec ? fs::absolute(data, ec).lexically_normal() : absolute;
#else
    (void)executable_dir;
    return std::nullopt;
#endif
}

std::optional<fs::path> packaged_log_dir(const fs::path& /*data_dir*/) {
    // The data directory is shared by every user and belongs to the package
    // (or to the unpacked archive): records go to each player's own folder.
    return std::nullopt;
}

}  // namespace hwirodam
