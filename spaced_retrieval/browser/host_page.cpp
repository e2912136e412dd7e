/*
 * Carries the game's calls into the page's JavaScript and brings plain values back. In the
 * Emscripten build the page object's methods go through small script functions, which look the
 * page's objects up at call time, so a controller that appears or vanishes later is noticed. Text
 * from the page crosses as a heap buffer that the C++ side frees, and missing numbers cross as
 * NaN. Other builds get an object that does nothing and reports nothing, so callers need no
 * platform checks.
 */
#include "browser/host_page.h"

#include <cmath>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The bodies are JavaScript: formatting as C++ splits "!==" and breaks them.
// clang-format off
// Every function catches what the page throws: the game never sees it.
EM_JS(int, hwirodam_page_has_controller, (), {
    try {
        return (typeof window !== 'undefined' && window.__pavoxGameUi) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(char*, hwirodam_page_consume_action, (), {
    try {
        var ui = window.__pavoxGameUi;
        if (!ui || typeof ui.consumeAction !== 'function') return 0;
        var result = ui.consumeAction();
        // The strict comparisons let other falsy results through: a number 0 is passed on as the
        // text "0".
        if (result === undefined || result === null || result === "" || result === false)
            return 0;
        var text = String(result);
        // One byte more than the text, for the terminator: a single three-byte character needs 4.
        // The caller owns the block and must free it.
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        if (!ptr) return 0;
        stringToUTF8(text, ptr, size);
        return ptr;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, hwirodam_page_set_state, (const char* text), {
    try {
        var ui = window.__pavoxGameUi;
        if (!ui || typeof ui.setState !== 'function') return;
        var result = ui.setState(UTF8ToString(text));
        // A page that answers with a failing promise must not leave it unhandled.
        if (result && typeof result.then === 'function') result.then(null, function(){});
    } catch (e) {
    }
});

EM_JS(void, hwirodam_page_focus_canvas, (), {
    try {
        var ui = window.__pavoxGameUi;
        if (!ui || typeof ui.focusCanvas !== 'function') return;
        var result = ui.focusCanvas();
        if (result && typeof result.then === 'function') result.then(null, function(){});
    } catch (e) {
    }
});

EM_JS(int, hwirodam_page_has_metrics, (), {
    try {
        var m = window.__pavoxCanvasMetrics;
        return (m !== undefined && m !== null && typeof m === 'object') ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// NaN stands for absent: a member that is missing, not a number, or not finite.
EM_JS(double, hwirodam_page_metric, (int index), {
    try {
        // The order is a contract with canvas_metrics(), which asks by position: index 4 is
        // clientX and fills client_x. A name inserted in the middle would shift the members after
        // it.
        var names = [
            'left', 'top', 'width', 'height', 'clientX', 'clientY', 'viewportWidth',
            'viewportHeight'
        ];
        var m = window.__pavoxCanvasMetrics;
        if (!m) return NaN;
        var v = m[names[index]];
        return (typeof v === 'number' && isFinite(v)) ? v : NaN;
    } catch (e) {
        return NaN;
    }
});
// The page takes each finished row into the log it keeps for every tab.
EM_JS(void, hwirodam_page_row_written, (const char* session, const char* row, int in_file), {
    try {
        if (typeof Module.onSessionRow === 'function') {
            // UTF8ToString makes JavaScript strings here, so the page may keep them after the C++
            // buffers behind the pointers are gone.
            var result = Module.onSessionRow(UTF8ToString(session), UTF8ToString(row), in_file !== 0);
            if (result && typeof result.then === 'function') result.then(null, function() {});
        }
    } catch (e) {
    }
});
// The page keeps each answer's row in its store of answers.
EM_JS(void, hwirodam_page_answer_written, (const char* session, int number, const char* row, int in_file), {
    try {
        if (typeof Module.onAnswerRow === 'function') {
            var result = Module.onAnswerRow(UTF8ToString(session), number, UTF8ToString(row), in_file !== 0);
            if (result && typeof result.then === 'function') result.then(null, function() {});
        }
    } catch (e) {
    }
});
// The page mirrors the game's focus ring on its own list of options.
EM_JS(void, hwirodam_page_focus_moved, (int option), {
    try {
        if (typeof Module.onGameFocus === 'function') Module.onGameFocus(option);
    } catch (e) {
    }
});
// clang-format on
#endif

namespace hwirodam {

namespace {

#ifdef __EMSCRIPTEN__
std::optional<double> metric(int index) {
    const double v = hwirodam_page_metric(index);
    // Turns the script's NaN into an empty optional, so that a member the page lacks cannot be
    // mistaken for a real 0.
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

class BrowserHostPage final : public HostPage {
  public:
    bool has_controller() override { return hwirodam_page_has_controller() != 0; }
    // The script looks the controller up itself: one call into the page.
    std::optional<std::string> consume_action_if_present() override { return consume_action(); }
    std::optional<std::string> consume_action() override {
        char* raw = hwirodam_page_consume_action();
        // Null covers no controller, no action, a failed allocation and a page that threw; the
        // caller cannot tell them apart.
        if (raw == nullptr) {
            return std::nullopt;
        }
        // The copy must come before the free, since raw points into the block that the script
        // allocated.
        std::string text(raw);
        std::free(raw);
        return text;
    }
    void set_state(const std::string& text) override { hwirodam_page_set_state(text.c_str()); }
    void focus_canvas() override { hwirodam_page_focus_canvas(); }
    void session_row_written(const std::string& session, const std::string& row,
                             bool in_file) override {
        hwirodam_page_row_written(session.c_str(), row.c_str(), in_file ? 1 : 0);
    }
    void answer_row_written(const std::string& session, int number, const std::string& row,
                            bool in_file) override {
        hwirodam_page_answer_written(session.c_str(), number, row.c_str(), in_file ? 1 : 0);
    }
    void focus_moved(int option) override { hwirodam_page_focus_moved(option); }
    std::optional<CanvasMetrics> canvas_metrics() override {
        // Asked first so that a page without the object gives nothing at all, while an object with
        // missing members still gives a CanvasMetrics, with those fields empty.
        if (hwirodam_page_has_metrics() == 0) {
            return std::nullopt;
        }
        CanvasMetrics m;
        m.left = metric(0);
        m.top = metric(1);
        m.width = metric(2);
        m.height = metric(3);
        m.client_x = metric(4);
        m.client_y = metric(5);
        m.viewport_width = metric(6);
        m.viewport_height = metric(7);
        return m;
    }
};
#else
// consume_action_if_present() and focus_moved() keep their base versions: the first sees
// has_controller() return false and gives nothing, the second does nothing.
class AbsentHostPage final : public HostPage {
  public:
    bool has_controller() override { return false; }
    std::optional<std::string> consume_action() override { return std::nullopt; }
    void set_state(const std::string&) override {}
    void focus_canvas() override {}
    void session_row_written(const std::string&, const std::string&, bool) override {}
    void answer_row_written(const std::string&, int, const std::string&, bool) override {}
    std::optional<CanvasMetrics> canvas_metrics() override { return std::nullopt; }
};
#endif

}  // namespace

HostPage& browser_host_page() {
#ifdef __EMSCRIPTEN__
    // Built at the first call and kept until the program ends, so callers share one object and the
    // reference stays valid.
    static BrowserHostPage page;
#else
    static AbsentHostPage page;
#endif
    return page;
}

}  // namespace hwirodam
