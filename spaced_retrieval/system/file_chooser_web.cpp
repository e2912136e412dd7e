// The browser: the page offers its own file input and download, so the game
// has no chooser of its own here.
#include "system/file_chooser.h"

namespace hwirodam {

ChosenFile choose_file(ChooserKind, const std::string&, const std::filesystem::path&) { return {}; }

std::filesystem::path user_home_dir() { return {}; }

}  // namespace hwirodam
