// The browser session bridge: the host page keeps the running session as a
// checkpoint, finishes it when the tab goes away, and turns a checkpoint that
// a closed or crashed tab left behind into the row the game would have written.
#pragma once

#include "choice_engine.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hwirodam {

// What the page keeps of the logger's running session: game key, session id,
// language, start time, counters and the time of this reading, as text the
// page stores and hands back (it reads the id and the start). Empty while no
// session runs.
std::string session_checkpoint(const SessionLogger& logger, LocalTime now);

// The "stopped" row the logger writes for the checkpointed session, ended at
// the checkpoint's time: formed as the logger forms its rows, written
// nowhere. Nothing for text that is not a checkpoint.
std::optional<std::string> stopped_row(std::string_view checkpoint);

// What the page needs before the game's code has loaded, as JSON: the
// canvas's size, the top bar's place (the page's heads-up stands there), and
// the log folder with the session and answers files' names. The web build
// runs this into the page's game-facts.js; the running game hands it out
// too (startFacts() on the page's handle), for the page's tests to compare.
std::string page_start_facts();

// What the page needs of the game beyond the payload, as JSON: the press
// guard in frames and the frame rate it counts in, where the play screen's
// board begins in canvas pixels, the style that marks an option label, the
// canvas's size, and the settings table the page builds its dialog and its
// stored record from.
std::string page_facts();

// Finishes the running session as "stopped" (its row is the logger's, as on
// Escape) and leaves the level for the menu. False when no session ran.
bool stop_session(ChoiceGame& game);

// The page keeps the player's settings and the resume point in its own
// store and hands them over as the JSON the native files hold. Settings that
// cannot be read leave the game's as they are (false).
bool apply_page_settings(ChoiceGame& game, std::string_view text);
// Text that is no resume point leaves the game with none to offer.
void apply_page_resume_point(ChoiceGame& game, std::string_view text);
// The game's resume point as the page stores it; "" for none.
std::string page_resume_point(const ChoiceGame& game);
// The option the game's keyboard focus ring is on, for the page to mirror on
// its own option buttons; -1 while no options are on screen (menu, study
// screen, dialogs).
int keyboard_focus(const ChoiceGame& game);

// The page changed something the game shows (an action queued, settings,
// the family's facts, the session stopped): a sleeping loop steps again.
// The browser entry sets what waking does; without it this does nothing.
void set_web_wake(std::function<void()> wake);
void wake_web_loop();

// The fuller font the page fetched when a family fact needs it: the same
// font with every Hangul syllable, written over `font_file` (where the game's
// font is read from) when `bytes` open as a font that draws the game's
// title, then the running game's fonts are opened anew. False leaves the
// file and the fonts as they were.
bool use_fuller_font(ChoiceGame* game, const std::filesystem::path& font_file,
                     std::string_view bytes);

// Gives the page its handle on `game`. In the browser build the page reaches
// these operations as Module.hwirodamSession; natively there is no page.
void register_web_session(ChoiceGame& game);

}  // namespace hwirodam
