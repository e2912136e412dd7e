// The browser overlay: the host page draws the menu, heads-up lines, toast,
// dialogs and play-screen texts from a JSON payload, and sends back button
// actions. Only this layer knows the page exists.
#pragma once

#include "browser/host_page.h"
#include "choice_engine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// ---- Payload ---------------------------------------------------------------

struct HudCapture {
    std::vector<std::string> left_lines;
    std::string center_line;
    std::vector<std::string> right_lines;
};

struct OverlayModal {
    std::string modalKicker;
    std::string modalTitle;
    std::string modalBody;
    std::vector<std::string> modalLines;
    std::string primaryAction;
    std::string primaryLabel;
    std::string secondaryAction;
    std::string secondaryLabel;

    friend bool operator==(const OverlayModal&, const OverlayModal&) = default;
};

struct OverlayCapture {
    std::optional<HudCapture> hud;
    std::string toast;
    std::optional<OverlayModal> modal;
};

OverlayModal _capture_level_complete(const std::vector<std::string>& summary_lines = {},
                                     bool is_last_level = false);
OverlayModal _capture_game_complete(const std::vector<std::string>& summary_lines = {});
// The guide dialog carries the guide's whole text, one source line per entry.
OverlayModal _capture_license(const std::vector<std::string>& guide_lines = {});
// The guide text split at its line breaks; blank lines stay as gaps and a
// break at the very end adds no line.
std::vector<std::string> _license_lines(const std::string& text);

struct OverlayPayload {
    bool menuVisible = false;
    bool hudVisible = false;
    bool modalVisible = false;
    bool blockPointer = false;
    std::vector<std::string> leftLines;
    std::vector<std::string> rightLines;
    std::string centerLine;
    std::vector<WebContentBlock> contentBlocks;
    // A family photo's place on the canvas; written only when there is one.
    std::optional<Rect> photoRect;
    std::string toastText;
    std::string modalKicker;
    std::string modalTitle;
    std::string modalBody;
    std::vector<std::string> modalLines;
    std::string primaryAction;
    std::string primaryLabel;
    std::string secondaryAction;
    std::string secondaryLabel;
};

// Strings pass unchanged; an absent value gives "".
std::string _safe_text(const std::optional<std::string>& value);
bool _safe_is_last(const ChoiceGame& game);
void _noop();

OverlayPayload _build_payload(const ChoiceGame& game, const OverlayCapture* capture);

// ---- JSON text form --------------------------------------------------------

// A JSON string literal, pure ASCII: short escapes for " \ \b \f \n \r \t,
// \uXXXX (lower-case hex, surrogate pairs beyond the BMP) for everything
// outside blank..tilde. Invalid UTF-8 bytes each become \ufffd.
std::string json_string(std::string_view text);
// Shortest decimal that reads back to the same double, as 1.25 or 1.0.
std::string json_number(double value);
// One line, ", " and ": " separators, members in payload order.
std::string to_json(const OverlayPayload& payload);

// ---- Bridge ----------------------------------------------------------------

class BrowserOverlayBridge {
  public:
    explicit BrowserOverlayBridge(HostPage& page) : page_(page) {}

    HostPage* _bridge();
    void focus();
    std::optional<std::string> consume_action();
    void sync(const OverlayPayload& payload);
    // The page mirrors the focus ring on its own options.
    void focus_moved(int option) { page_.focus_moved(option); }

    std::optional<std::string> _cache;

  private:
    HostPage& page_;
};

// ---- Overlay ---------------------------------------------------------------

// The applied overlay: the bridge and this frame's capture. It joins the
// engine's frame step: the page's action before the update, a fresh capture
// before the draw, the payload after it.
class WebDomOverlay : public FrameHost {
  public:
    WebDomOverlay(ChoiceGame& game, std::string bundle, HostPage& page);
    ~WebDomOverlay() override;
    WebDomOverlay(const WebDomOverlay&) = delete;
    WebDomOverlay& operator=(const WebDomOverlay&) = delete;

    void take_action(ChoiceGame& game) override;
    void before_draw(ChoiceGame& game) override;
    void after_draw(ChoiceGame& game) override;
    // Until the page has taken a payload, every frame is drawn for it: the
    // page may appear after the first frames of a still screen.
    bool owes_frame() const override { return !bridge._cache.has_value(); }
    // An action taken in this step: the page may have queued another.
    bool busy() const override { return owes_frame() || took_action_; }

    ChoiceGame& game;
    std::string bundle;
    BrowserOverlayBridge bridge;
    OverlayCapture capture;

  private:
    bool took_action_ = false;
    // The option under the focus ring the page was last told of.
    int told_focus_ = -1;
};

// Installs the overlay on `game` and returns it. Outside the browser build
// the game is left unchanged and nothing is returned.
std::unique_ptr<WebDomOverlay> apply_web_dom_overlay(ChoiceGame& game, const std::string& bundle);
// Installs it whatever the build; the native tests drive it with a fake page.
std::unique_ptr<WebDomOverlay> install_web_dom_overlay(ChoiceGame& game, const std::string& bundle,
                                                       HostPage& page);

// Hands one page action to the engine's state table; the canvas gets the
// keyboard focus back when the action was honoured.
void _handle_action(ChoiceGame& game, const std::optional<std::string>& action,
                    BrowserOverlayBridge& bridge);

}  // namespace hwirodam
