/*
 * Turns each frame of the game into one JSON text for the host page instead of drawing it
 * natively. The constructor swaps the renderer's operations for lambdas that record their
 * arguments in a per-frame capture. As frame host, the overlay first takes a page action, then
 * empties the capture before the draw, and afterwards builds a payload from the capture and the
 * run state, serialises it and hands it to the bridge. The bridge compares each text with the last
 * one it recorded and calls the page only on a change, so equal payloads must always serialise to
 * equal text.
 */
#include "web_dom_overlay.h"
#include "browser/web_session.h"

#include "../shared/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace hwirodam {

// ---- Dialogs ---------------------------------------------------------------

OverlayModal _capture_level_complete(const std::vector<std::string>& summary_lines,
                                     bool is_last_level) {
    OverlayModal m;
    m.modalKicker = "ROUND CLEAR";
    m.modalTitle = is_last_level ? "마지막 단계를 마쳤습니다" : "단계를 마쳤습니다";
    m.modalBody = is_last_level ? "버튼이나 스페이스바로 마무리 화면으로 넘어갑니다."
                                : "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.";
    m.modalLines = summary_lines;
    // The action stays "next" on the last level too; is_last_level changes only the wording, and
    // the engine decides where the action leads.
    m.primaryAction = "next";
    m.primaryLabel = is_last_level ? "마무리 보기" : "다음 단계";
    m.secondaryAction = "menu";
    m.secondaryLabel = "메인으로";
    return m;
}

// This dialog has one button: the secondary action and label stay empty and reach the page as "".
OverlayModal _capture_game_complete(const std::vector<std::string>& summary_lines) {
    OverlayModal m;
    m.modalKicker = "COMPLETE";
    m.modalTitle = "모든 단계를 마쳤습니다";
    m.modalBody = "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.";
    m.modalLines = summary_lines;
    m.primaryAction = "menu";
    m.primaryLabel = "메인으로";
    return m;
}

OverlayModal _capture_license(const std::vector<std::string>& guide_lines) {
    OverlayModal m;
    m.modalKicker = "GUIDE";
    m.modalTitle = "게임 안내";
    m.modalBody = "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.";
    m.modalLines = guide_lines;
    m.primaryAction = "menu";
    // The body names this button; the level dialogs keep the short label.
    m.primaryLabel = "메인으로 돌아가기";
    return m;
}

// Each pass takes the text up to the next '\n' or the end and drops one '\r' before the break.
// "a\r\n\nb\n" gives "a", "" and "b": after the last break start equals the size, so no empty line
// follows. Empty text gives no lines.
std::vector<std::string> _license_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

namespace {

// A game without a language still gets a guide dialog, only with no lines in it.
std::vector<std::string> guide_lines_of(const ChoiceGame& game) {
    return game.language() != nullptr ? _license_lines(game.language()->get_license_text())
                                      : std::vector<std::string>{};
}

}  // namespace

// ---- Payload ---------------------------------------------------------------

std::string _safe_text(const std::optional<std::string>& value) { return value.value_or(""); }

// A missing level object and a throwing query both count as "not last", so a caller needs no check
// of its own.
bool _safe_is_last(const ChoiceGame& game) {
    if (game.levels() == nullptr) {
        return false;
    }
    try {
        return game.levels()->is_last_level();
    } catch (...) {
        return false;
    }
}

// The menu replacement has to be a callable that does nothing, because an empty one would leave
// the native menu drawing in place.
void _noop() {}

namespace {

// The two states in which the heads-up lines show and the play-screen blocks, photo place and
// toast are filled in.
bool is_active(GameState state) {
    return state == GameState::PLAYING || state == GameState::FEEDBACK;
}

}  // namespace

OverlayPayload _build_payload(const ChoiceGame& game, const OverlayCapture* capture) {
    // Stands in for a null capture; cap below is a reference to it, so it has to live as long as
    // the function.
    const OverlayCapture empty;
    const OverlayCapture& cap = capture != nullptr ? *capture : empty;
    const GameState state = game.run_state().state;
    const bool active = is_active(state);

    // A dialog captured during the draw wins whatever the state. The state supplies one only when
    // none was captured, and then the completion dialogs use their default arguments: no summary
    // lines, and the wording for a level that is not the last.
    std::optional<OverlayModal> modal = cap.modal;
    if (!modal) {
        if (state == GameState::LICENSE) {
            modal = _capture_license(guide_lines_of(game));
        } else if (state == GameState::GAME_COMPLETE) {
            modal = _capture_game_complete();
        } else if (state == GameState::LEVEL_COMPLETE) {
            modal = _capture_level_complete();
        }
    }
    const HudCapture hud = cap.hud.value_or(HudCapture{});

    OverlayPayload p;
    p.menuVisible = state == GameState::MENU;
    p.hudVisible = active;
    p.modalVisible = modal.has_value();
    // The menu blocks the pointer as well as a dialog does, although it sets no modal.
    p.blockPointer = state == GameState::MENU || modal.has_value();
    p.leftLines = hud.left_lines;
    p.rightLines = hud.right_lines;
    p.centerLine = hud.center_line;
    if (active) {
        // A throw from either call costs only the play-screen content. If the photo query fails,
        // the blocks are already assigned, so the handler clears them and the page gets neither;
        // the heads-up lines and the toast still go out.
        try {
            p.contentBlocks = game._build_web_content_blocks();
            p.photoRect = game._web_photo_rect();
        } catch (...) {
            p.contentBlocks.clear();
        }
        // Copied only in the active states, so a toast captured in another state does not reach
        // the page.
        p.toastText = cap.toast;
    }
    if (modal) {
        p.modalKicker = modal->modalKicker;
        p.modalTitle = modal->modalTitle;
        p.modalBody = modal->modalBody;
        p.modalLines = modal->modalLines;
        p.primaryAction = modal->primaryAction;
        p.primaryLabel = modal->primaryLabel;
        p.secondaryAction = modal->secondaryAction;
        p.secondaryLabel = modal->secondaryLabel;
    }
    return p;
}

// ---- JSON text form --------------------------------------------------------

namespace {

// The mask keeps the value to four hex digits, so the escape is six characters and fits the buffer
// with its terminator.
void append_u_escape(std::string& out, unsigned unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xFFFFu);
    out += buffer;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const size_t len = decode_utf8(text, i, cp);
        if (len == 0) {
            // Each byte that is not part of a valid sequence stands for one U+FFFD.
            append_u_escape(out, 0xFFFD);
            // Moves on by a single byte, so decoding can pick up again at the very next valid
            // sequence.
            ++i;
            continue;
        }
        i += len;
        switch (cp) {
            case '"':
                out += "\\\"";
                // Inside the switch, continue goes on with the while loop and so skips the general
                // output below; a break here would write the character a second time.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (cp >= 0x20 && cp <= 0x7E) {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            append_u_escape(out, 0xD800 + static_cast<unsigned>(v >> 10));
            append_u_escape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            append_u_escape(out, static_cast<unsigned>(cp));
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value) {
    // NaN and the infinities must leave before the search below: NaN equals nothing, so no attempt
    // would match, and neither prints with an exponent that could be split off.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // The fewest significant digits that read back to the same value.
    char buffer[40];
    int digits = 1;
    // For 1.25 the tries are "1e+00", "1.2e+00" and "1.25e+00", and the third reads back equal.
    // Seventeen significant digits are enough for any IEEE double, so the last try is the widest
    // one needed.
    for (; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    // The scientific text is taken apart into sign, bare digits and exponent: "-1.25e+00" becomes
    // negative, "125" and 0. The sign comes from the text and not from a comparison with zero, so
    // negative zero keeps it and gives "-0.0".
    std::string sci(buffer);
    const size_t epos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string mantissa = sci.substr(0, epos);
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) {
        mantissa.erase(0, 1);
    }
    std::string digit_string;
    for (char c : mantissa) {
        if (c != '.') {
            digit_string += c;
        }
    }
    while (digit_string.size() > 1 && digit_string.back() == '0') {
        digit_string.pop_back();
    }
    std::string out = negative ? "-" : "";
    // Exponents from -4 to 15 use plain notation: 0.0001 stays "0.0001" and 1e15 is written out in
    // full, while 0.00001 becomes "1e-05" and 1e16 becomes "1e+16".
    if (exponent >= -4 && exponent < 16) {
        // Plain notation, always with a fraction part.
        if (exponent >= 0) {
            // The integer part takes exponent + 1 digits and is padded with zeros when there are
            // fewer. 12.5 has digits "125" and exponent 1, giving "12" and "5"; 1500 has "15" and
            // exponent 3, giving "1500" and the fraction "0".
            std::string int_part =
                digit_string.substr(0, std::min<size_t>(digit_string.size(), exponent + 1));
            while (static_cast<int>(int_part.size()) < exponent + 1) {
                int_part += '0';
            }
            std::string frac = digit_string.size() > static_cast<size_t>(exponent) + 1
                                   ? digit_string.substr(static_cast<size_t>(exponent) + 1)
                                   : "0";
            out += int_part + "." + frac;
        } else {
            // For 0.05 the exponent is -2, so one zero goes between the point and the digit "5".
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digit_string;
        }
    } else {
        out += digit_string.substr(0, 1);
        if (digit_string.size() > 1) {
            out += "." + digit_string.substr(1);
        }
        char exp_buffer[16];
        // The exponent has a sign and at least two digits; a three-digit one such as e+308 is
        // written whole.
        std::snprintf(exp_buffer, sizeof exp_buffer, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        out += exp_buffer;
    }
    return out;
}

namespace {

void append_key(std::string& out, const char* key) {
    out += json_string(key);
    out += ": ";
}

void append_lines(std::string& out, const std::vector<std::string>& lines) {
    out += '[';
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += json_string(lines[i]);
    }
    out += ']';
}

// The kind selects which one of the value's fields is read. A float goes through json_number and
// so keeps a fraction or an exponent, which an integer never has.
void append_style_value(std::string& out, const StyleValue& v) {
    switch (v.kind) {
        case StyleValue::Kind::Int:
            out += std::to_string(v.i);
            break;
        case StyleValue::Kind::Float:
            out += json_number(v.f);
            break;
        case StyleValue::Kind::String:
            out += json_string(v.s);
            break;
    }
}

// Style entries are written as members of the block itself, next to its position and text, not in
// a nested object. A style key must therefore differ from x, y, w, h and text. Each entry brings
// its own leading comma, so a block without style closes cleanly after its text.
void append_block(std::string& out, const WebContentBlock& b) {
    out += "{";
    append_key(out, "x");
    out += std::to_string(b.x) + ", ";
    append_key(out, "y");
    out += std::to_string(b.y) + ", ";
    append_key(out, "w");
    out += std::to_string(b.w) + ", ";
    append_key(out, "h");
    out += std::to_string(b.h) + ", ";
    append_key(out, "text");
    out += json_string(b.text);
    for (const auto& [key, value] : b.style) {
        out += ", ";
        out += json_string(key);
        out += ": ";
        append_style_value(out, value);
    }
    out += "}";
}

}  // namespace

// The order of the calls below is the member order of the text. Each helper adds the separator
// after its member unless told it is the last, so a new member belongs before secondaryLabel,
// which closes the object.
std::string to_json(const OverlayPayload& p) {
    std::string out = "{";
    const auto flag = [&](const char* key, bool v, bool last = false) {
        append_key(out, key);
        out += v ? "true" : "false";
        if (!last) out += ", ";
    };
    const auto text = [&](const char* key, const std::string& v, bool last = false) {
        append_key(out, key);
        out += json_string(v);
        if (!last) out += ", ";
    };
    const auto lines = [&](const char* key, const std::vector<std::string>& v) {
        append_key(out, key);
        append_lines(out, v);
        out += ", ";
    };
    flag("menuVisible", p.menuVisible);
    flag("hudVisible", p.hudVisible);
    flag("modalVisible", p.modalVisible);
    flag("blockPointer", p.blockPointer);
    lines("leftLines", p.leftLines);
    lines("rightLines", p.rightLines);
    text("centerLine", p.centerLine);
    append_key(out, "contentBlocks");
    out += '[';
    for (size_t i = 0; i < p.contentBlocks.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        append_block(out, p.contentBlocks[i]);
    }
    out += "], ";
    // Without a photo the key is left out altogether, not written as null.
    if (p.photoRect) {
        const Rect& r = *p.photoRect;
        append_key(out, "photoRect");
        out += "{\"x\": " + std::to_string(r.x) + ", \"y\": " + std::to_string(r.y) +
               ", \"w\": " + std::to_string(r.w) + ", \"h\": " + std::to_string(r.h) + "}, ";
    }
    text("toastText", p.toastText);
    text("modalKicker", p.modalKicker);
    text("modalTitle", p.modalTitle);
    text("modalBody", p.modalBody);
    lines("modalLines", p.modalLines);
    text("primaryAction", p.primaryAction);
    text("primaryLabel", p.primaryLabel);
    text("secondaryAction", p.secondaryAction);
    text("secondaryLabel", p.secondaryLabel, true);
    out += "}";
    return out;
}

// ---- Bridge ----------------------------------------------------------------

HostPage* BrowserOverlayBridge::_bridge() { return page_.has_controller() ? &page_ : nullptr; }

// Does nothing while the page has no controller.
void BrowserOverlayBridge::focus() {
    if (HostPage* page = _bridge()) {
        page->focus_canvas();
    }
}

std::optional<std::string> BrowserOverlayBridge::consume_action() {
    // The page itself skips the call when its controller is absent.
    return page_.consume_action_if_present();
}

// The controller is looked up on each call, before anything is recorded. A payload built before
// the page is ready therefore leaves the cache empty, owes_frame() stays true and later frames
// offer it again.
void BrowserOverlayBridge::sync(const OverlayPayload& payload) {
    HostPage* page = _bridge();
    if (page == nullptr) {
        return;
    }
    std::string text = to_json(payload);
    if (_cache && *_cache == text) {
        return;
    }
    // Recorded before the call: a failing page is not offered the same text again.
    _cache = text;
    page->set_state(text);
}

// ---- Overlay ---------------------------------------------------------------

WebDomOverlay::WebDomOverlay(ChoiceGame& game_in, std::string bundle_in, HostPage& page)
    : game(game_in), bundle(std::move(bundle_in)), bridge(page) {
    // The replacements draw nothing. They store into this overlay's capture, which after_draw
    // reads once the game's draw is over.
    RendererReplacements r;
    r.draw_menu = [] { _noop(); };
    r.draw_top_bar = [this](const Lines& left, const std::optional<std::string>& center,
                            const std::optional<Lines>& right) {
        // Absent centre and right parts become an empty string and an empty list, so the payload
        // always has plain values for them.
        capture.hud = HudCapture{left, _safe_text(center), right.value_or(Lines{})};
    };
    // The colour is dropped, since the payload has no field for it.
    r.draw_feedback = [this](const std::string& text, Color) { capture.toast = text; };
    r.draw_level_complete = [this](const Lines& lines, bool is_last) {
        capture.modal = _capture_level_complete(lines, is_last);
    };
    r.draw_game_complete = [this](const Lines& lines) {
        capture.modal = _capture_game_complete(lines);
    };
    // The scroll offset is ignored because the dialog carries the entire guide.
    r.draw_license = [this](int) { capture.modal = _capture_license(guide_lines_of(game)); };
    game.renderer().replace(std::move(r));
    game.set_frame_host(this);
}

WebDomOverlay::~WebDomOverlay() { game.set_frame_host(nullptr); }

void WebDomOverlay::take_action(ChoiceGame& g) {
    const std::optional<std::string> action = bridge.consume_action();
    // Set by an action having arrived, even if the game then refuses it, and cleared by the next
    // step that finds none; busy() reads it.
    took_action_ = action.has_value();
    _handle_action(g, action, bridge);
}

void WebDomOverlay::before_draw(ChoiceGame& g) {
    // Without a fresh capture, a dialog from an earlier frame would stay up, because a captured
    // one takes precedence over the run state.
    capture = OverlayCapture{};
    try {
        g._reset_web_content_blocks();
    } catch (...) {
    }
}

void WebDomOverlay::after_draw(ChoiceGame& g) {
    // The payload goes first, so the page is offered this frame's options before it hears which of
    // them has the ring.
    bridge.sync(_build_payload(g, &capture));
    // The ring moves between payloads (the arrows change no text): the page
    // mirrors it when told, not by looking at every frame.
    const int at = keyboard_focus(g);
    if (at != told_focus_) {
        told_focus_ = at;
        bridge.focus_moved(at);
    }
}

// The overlay keeps references to the game and the page, so both must outlive the returned object.
std::unique_ptr<WebDomOverlay> install_web_dom_overlay(ChoiceGame& game, const std::string& bundle,
                                                       HostPage& page) {
    return std::make_unique<WebDomOverlay>(game, bundle, page);
}

std::unique_ptr<WebDomOverlay> apply_web_dom_overlay(ChoiceGame& game, const std::string& bundle) {
    // Returns before browser_host_page() is called, so a native build never asks for the page.
    if (!IS_WEB_PLATFORM) {
        return nullptr;
    }
    return install_web_dom_overlay(game, bundle, browser_host_page());
}

// ---- Page actions ----------------------------------------------------------

void _handle_action(ChoiceGame& game, const std::optional<std::string>& action,
                    BrowserOverlayBridge& bridge) {
    // The engine's state table decides; a press guard or a state without
    // this action leaves it unhonoured.
    if (action && game.page_action(*action)) {
        bridge.focus();
    }
}

}  // namespace hwirodam
