// Built without libdbus's header: no portal is asked, zenity and kdialog are.
#include "system/file_chooser_portal.h"

namespace hwirodam {

ChosenFile choose_file_by_portal(ChooserKind /*kind*/, const std::string& /*title*/,
                                 const std::filesystem::path& /*suggested*/,
                                 const std::string& /*parent_window*/) {
    return {};
}

std::string chooser_parent_window() { return {}; }

}  // namespace hwirodam
