// The browser build has no installed fonts to look up.
#include "platform_utils.h"

namespace hwirodam {

std::optional<SystemFontFile> find_system_font(const std::string&) { return std::nullopt; }

}  // namespace hwirodam
