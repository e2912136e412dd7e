// The browser build has no installed fonts to look up.
#include "platform_utils.h"

namespace hwirodam {

std::optional<SystemFontFile> find_system_font(const std::string&) { return std::nullopt; }
std::optional<SystemFontFile> find_hangul_system_font() { return std::nullopt; }

}  // namespace hwirodam
