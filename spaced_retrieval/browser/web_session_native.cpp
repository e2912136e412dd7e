#include "browser/web_session.h"

namespace hwirodam {

// No host page natively: the logger writes its file itself.
void register_web_session(ChoiceGame&) {}

}  // namespace hwirodam
