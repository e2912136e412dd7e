// The page's handle on the session, Module.hwirodamSession: the running
// session's checkpoint, finishing it when the tab goes, and the row for a
// checkpoint a dead tab left.
#include "browser/web_session.h"
#include "browser/web_session_family.h"
#include "platform_utils.h"
#include "speech/korean_numbers.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hwirodam {

namespace {

ChoiceGame* registered_game = nullptr;
// The text the last call handed out; the page copies it before the next call.
std::string handed_out;

const char* hand_out(std::string text) {
    handed_out = std::move(text);
    return handed_out.c_str();
}

// The family's facts live in the page's storage; this file is only where
// the game's store reads and writes them while the page is open.
constexpr const char* FAMILY_FILE = "/family/family_facts.json";
std::unique_ptr<PageFamily> family;

// The first call opens the store with the page's random words as the seed
// of the caregiver number's salt.
PageFamily& family_for(std::string_view request) {
    if (!family) {
        std::vector<std::uint32_t> words;
        const nlohmann::json call =
            nlohmann::json::parse(request.begin(), request.end(), nullptr, false);
        if (call.is_object() && call.contains("seed") && call["seed"].is_array()) {
            for (const auto& w : call["seed"]) {
                if (w.is_number_unsigned()) words.push_back(w.get<std::uint32_t>());
            }
        }
        if (words.empty()) {
            std::random_device device;
            for (int i = 0; i < 8; ++i) words.push_back(device());
        }
        std::seed_seq seed(words.begin(), words.end());
        family = std::make_unique<PageFamily>(FAMILY_FILE, seed);
    }
    return *family;
}

}  // namespace

}  // namespace hwirodam

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_header() {
    return hwirodam::hand_out(hwirodam::csv_row(hwirodam::SESSION_COLUMNS));
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_answers_header() {
    return hwirodam::hand_out(hwirodam::csv_row(hwirodam::ANSWER_COLUMNS));
}

// The status column's words, comma-separated, in the game's order.
EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_statuses() {
    std::string names;
    for (const auto& entry : hwirodam::SESSION_STATUSES) {
        names += (names.empty() ? "" : ",") + std::string(entry.name);
    }
    return hwirodam::hand_out(names);
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_page_facts() {
    return hwirodam::hand_out(hwirodam::page_facts());
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_start_facts() {
    return hwirodam::hand_out(hwirodam::page_start_facts());
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_checkpoint() {
    using namespace hwirodam;
    try {
        if (registered_game == nullptr) {
            return hand_out({});
        }
        return hand_out(session_checkpoint(registered_game->session_log(), local_wall_clock_now()));
    } catch (...) {
        return hand_out({});
    }
}

EMSCRIPTEN_KEEPALIVE int hwirodam_session_stop() {
    using namespace hwirodam;
    try {
        const bool stopped = registered_game != nullptr && stop_session(*registered_game);
        wake_web_loop();
        return stopped ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The page queued an action for the game (a button of its own).
EMSCRIPTEN_KEEPALIVE void hwirodam_session_wake() { hwirodam::wake_web_loop(); }

EMSCRIPTEN_KEEPALIVE int hwirodam_session_focus() {
    using namespace hwirodam;
    return registered_game != nullptr ? keyboard_focus(*registered_game) : -1;
}

// Takes the checkpoint text the page allocated with _malloc, and frees it.
EMSCRIPTEN_KEEPALIVE const char* hwirodam_session_stopped_row(char* checkpoint) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(checkpoint, &std::free);
    try {
        if (checkpoint == nullptr) {
            return hand_out({});
        }
        return hand_out(stopped_row(checkpoint).value_or(std::string()));
    } catch (...) {
        return hand_out({});
    }
}

// The player's settings as the page keeps them; 1 when the game took them.
// Takes text the page allocated with _malloc, and frees it.
EMSCRIPTEN_KEEPALIVE int hwirodam_player_settings(char* text) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    try {
        const bool taken = registered_game != nullptr && text != nullptr &&
                           apply_page_settings(*registered_game, text);
        wake_web_loop();
        return taken ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE void hwirodam_set_resume_point(char* text) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    try {
        if (registered_game != nullptr) {
            apply_page_resume_point(*registered_game, text != nullptr ? text : "");
            wake_web_loop();
        }
    } catch (...) {
    }
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_resume_point() {
    using namespace hwirodam;
    try {
        return hand_out(registered_game != nullptr ? page_resume_point(*registered_game)
                                                   : std::string());
    } catch (...) {
        return hand_out({});
    }
}

// What the page's toast and options show beyond the payload: whether the
// toast waits for "다음", and which option is marked as the right one.
EMSCRIPTEN_KEEPALIVE int hwirodam_toast_waits() {
    return hwirodam::registered_game != nullptr &&
                   hwirodam::registered_game->run_state().feedback_waits
               ? 1
               : 0;
}

EMSCRIPTEN_KEEPALIVE int hwirodam_marked_option() {
    return hwirodam::registered_game != nullptr
               ? hwirodam::registered_game->run_state().marked_option
               : -1;
}

// One call about the family's facts ({"op": ...} as JSON); takes text the
// page allocated with _malloc, and frees it.
EMSCRIPTEN_KEEPALIVE const char* hwirodam_family(char* request) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(request, &std::free);
    try {
        if (request == nullptr) {
            return hand_out({});
        }
        std::string answer = page_family_call(registered_game, family_for(request), request);
        wake_web_loop();
        return hand_out(std::move(answer));
    } catch (...) {
        return hand_out({});
    }
}

// The fuller font's bytes, which the page allocated with _malloc, and frees
// them; 1 when the game draws with it from now on.
EMSCRIPTEN_KEEPALIVE int hwirodam_use_fuller_font(char* bytes, int size) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
    try {
        if (bytes == nullptr || size <= 0) return 0;
        const bool taken = use_fuller_font(registered_game, get_resource_path(FONT_RELATIVE_PATH),
                                           std::string_view(bytes, static_cast<std::size_t>(size)));
        if (taken && family) family->fonts_changed();
        wake_web_loop();
        return taken ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// What the page reads aloud, its numbers said as people say them; takes
// text the page allocated with _malloc, and frees it.
EMSCRIPTEN_KEEPALIVE const char* hwirodam_read_numbers(char* text) {
    using namespace hwirodam;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    try {
        return hand_out(text != nullptr ? read_numbers_aloud(text) : std::string());
    } catch (...) {
        return hand_out(text != nullptr ? std::string(text) : std::string());
    }
}

EMSCRIPTEN_KEEPALIVE const char* hwirodam_option_words(int number) {
    try {
        return hwirodam::hand_out(hwirodam::option_number_words(number));
    } catch (...) {
        return hwirodam::hand_out({});
    }
}

}  // extern "C"

// The bodies are JavaScript: formatting as C++ splits "!==" and breaks them.
// clang-format off
EM_JS(void, hwirodam_install_session_api, (), {
    Module.hwirodamSession = {
        // The header row the game's file starts with.
        header: function() { return UTF8ToString(_hwirodam_session_header()); },
        // The header row the answers file starts with.
        answersHeader: function() { return UTF8ToString(_hwirodam_session_answers_header()); },
        // The game's numbers the page lays out and guards by (JSON).
        pageFacts: function() { return UTF8ToString(_hwirodam_session_page_facts()); },
        // What the page read before the game loaded (its game-facts.js), as the game has it (JSON).
        startFacts: function() { return UTF8ToString(_hwirodam_session_start_facts()); },
        // The words of the status column, as the game writes them.
        statuses: function() { return UTF8ToString(_hwirodam_session_statuses()).split(","); },
        // The running session as checkpoint text, "" while none runs.
        checkpoint: function() { return UTF8ToString(_hwirodam_session_checkpoint()); },
        // Finishes the running session as "stopped"; true when one ran.
        stop: function() { return _hwirodam_session_stop() !== 0; },
        // The option under the game's focus ring, -1 while none is shown.
        focus: function() { return _hwirodam_session_focus(); },
        // The "stopped" row for a checkpoint, "" for text that is none.
        stoppedRow: function(text) {
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            if (!ptr) return "";
            stringToUTF8(text, ptr, size);
            return UTF8ToString(_hwirodam_session_stopped_row(ptr));
        },
        // The player's settings (their JSON record); true when the game took them.
        settings: function(text) {
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            if (!ptr) return false;
            stringToUTF8(text, ptr, size);
            return _hwirodam_player_settings(ptr) !== 0;
        },
        // Where a stopped run goes on, as kept by the page ("" for none).
        setResumePoint: function(text) {
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            if (!ptr) return;
            stringToUTF8(text, ptr, size);
            _hwirodam_set_resume_point(ptr);
        },
        resumePoint: function() { return UTF8ToString(_hwirodam_resume_point()); },
        // A sleeping game looks again (the page queued an action for it).
        wake: function() { _hwirodam_session_wake(); },
        toastWaits: function() { return _hwirodam_toast_waits() !== 0; },
        markedOption: function() { return _hwirodam_marked_option(); },
        // The family's facts: the game's store, gate, templates and checks.
        // Takes {op: ...} and gives the operation's JSON text ("" for none).
        family: function(request) {
            var text = JSON.stringify(request);
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            if (!ptr) return "";
            stringToUTF8(text, ptr, size);
            return UTF8ToString(_hwirodam_family(ptr));
        },
        // The fuller font's bytes (an ArrayBuffer): the game draws and measures
        // with it from now on; true when it took them.
        useFullerFont: function(buffer) {
            var bytes = new Uint8Array(buffer);
            var ptr = _malloc(bytes.length);
            if (!ptr) return false;
            HEAPU8.set(bytes, ptr);
            return _hwirodam_use_fuller_font(ptr, bytes.length) !== 0;
        },
        // Words to be read aloud with their numbers as said: "2시" is "두 시".
        readNumbers: function(text) {
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            if (!ptr) return text;
            stringToUTF8(text, ptr, size);
            return UTF8ToString(_hwirodam_read_numbers(ptr));
        },
        // An option's number as its name, "일 번".
        optionWords: function(n) { return UTF8ToString(_hwirodam_option_words(n)); }
    };
});
// clang-format on

namespace hwirodam {

namespace {

// Installed as the program loads, so that the page can rebuild the log and
// turn old checkpoints into rows before the game's main runs.
struct InstallSessionApi {
    InstallSessionApi() { hwirodam_install_session_api(); }
} install_session_api;

}  // namespace

void register_web_session(ChoiceGame& game) {
    registered_game = &game;
    // The page keeps the resume point with the records; it reads it back
    // through resumePoint() after each change it draws.
    game.on_resume_point_changed = [](const std::optional<ResumePoint>&) {};
}

}  // namespace hwirodam
