// In the browser the settings, the caregiver's area and the records are the
// page's own dialogs and panes, drawn in HTML: the game's menu there has no
// button or key that opens its own (EngineOptions::settings_screen is off,
// so caregiver_button() is none, and records_view is off), and none of their
// code goes into the wasm.
#include "choice_engine.h"

namespace hwirodam {

void ChoiceGame::_open_settings() {}

void ChoiceGame::_open_caregiver() {}

// The page keeps the answers' figures itself (web/js/store/answer-store.js).
void ChoiceGame::_note_answer_stored() { _refresh_menu_note(); }

}  // namespace hwirodam
