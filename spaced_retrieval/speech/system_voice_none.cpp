// No speech of the game's own: the page reads aloud in the browser.
#include "speech/system_voice.h"

namespace hwirodam {

Voice system_voice() {
    return {[] { return false; }, [](const std::string&) {}, [] {}};
}

}  // namespace hwirodam
