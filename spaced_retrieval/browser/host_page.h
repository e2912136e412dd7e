// The host page's window objects, __pavoxGameUi and __pavoxCanvasMetrics.
// The game's calls into the page's window objects live behind this
// interface; the page's handle on the session (Module.hwirodamSession) is
// installed by web_session_browser.cpp.
#pragma once

#include "platform_utils.h"

#include <optional>
#include <string>

namespace hwirodam {

// Each call looks the page's objects up afresh; page failures never leave it.
class HostPage {
  public:
    virtual ~HostPage() = default;
    // Whether __pavoxGameUi can be reached now.
    virtual bool has_controller() = 0;
    // consumeAction()'s result in its text form; nothing for an absent
    // result, "", false, or a failing call.
    virtual std::optional<std::string> consume_action() = 0;
    // consume_action() when the controller can be reached, else nothing. It
    // runs every frame: a page that can look up and call in one go does.
    virtual std::optional<std::string> consume_action_if_present() {
        return has_controller() ? consume_action() : std::nullopt;
    }
    // setState(text); a failing call is ignored.
    virtual void set_state(const std::string& text) = 0;
    // focusCanvas(); a failing call is ignored.
    virtual void focus_canvas() = 0;
    // A session's row was stored: the page takes its text into its store
    // under the game's session id; `in_file` when it went to the log file
    // the page keeps (not to a fallback folder).
    virtual void session_row_written(const std::string& session, const std::string& row,
                                     bool in_file) = 0;
    // An answer's row was stored: the page keeps it under the session's id
    // and its place in the session (from 1); `in_file` as for a session row.
    virtual void answer_row_written(const std::string& session, int number, const std::string& row,
                                    bool in_file) = 0;
    // The focus ring moved to another option (-1: none on screen); the page
    // mirrors it on its own options when told, so it need not look each frame.
    virtual void focus_moved(int /*option*/) {}
    // __pavoxCanvasMetrics; members that are not finite numbers are absent.
    virtual std::optional<CanvasMetrics> canvas_metrics() = 0;
};

// The page around the browser build; natively a page that is never there.
HostPage& browser_host_page();

}  // namespace hwirodam
