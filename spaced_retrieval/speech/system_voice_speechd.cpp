// Speech through speech-dispatcher, its library opened at run time: the
// game needs neither the library nor the daemon to start, and without them
// reading aloud says there is no voice.
#include "speech/system_voice.h"

#include <dlfcn.h>
#include <libspeechd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace hwirodam {

namespace {

// The page's voice speaks at 0.9 of its pace; this is speech-dispatcher's
// step for about the same.
constexpr int SPEECH_RATE = -10;

struct SpeechDispatcher {
    void* library = nullptr;
    SPDConnection* connection = nullptr;
    bool tried = false;
    bool korean = false;
    decltype(&spd_open2) open = nullptr;
    decltype(&spd_close) close = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_set_language) set_language = nullptr;
    decltype(&spd_set_voice_rate) set_rate = nullptr;
    decltype(&spd_list_modules) list_modules = nullptr;
    decltype(&spd_set_output_module) set_module = nullptr;
    decltype(&spd_list_synthesis_voices) list_voices = nullptr;
    decltype(&spd_set_synthesis_voice) set_voice = nullptr;
    decltype(&free_spd_voices) free_voices = nullptr;
    decltype(&free_spd_modules) free_modules = nullptr;

    SpeechDispatcher() = default;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;
    ~SpeechDispatcher() {
        // The library stays loaded: it keeps state of its own for the process.
        if (connection != nullptr && close != nullptr) close(connection);
    }

    template <typename F>
    bool find(F& target, const char* name) {
        target = reinterpret_cast<F>(dlsym(library, name));
        return target != nullptr;
    }

    bool load() {
        library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
        return library != nullptr && find(open, "spd_open2") && find(close, "spd_close") &&
               find(say, "spd_say") && find(cancel, "spd_cancel") &&
               find(set_language, "spd_set_language") && find(set_rate, "spd_set_voice_rate") &&
               find(list_modules, "spd_list_modules") &&
               find(set_module, "spd_set_output_module") &&
               find(list_voices, "spd_list_synthesis_voices") &&
               find(set_voice, "spd_set_synthesis_voice") && find(free_voices, "free_spd_voices") &&
               find(free_modules, "free_spd_modules");
    }

    // The current module's first Korean voice, chosen; false when it has none.
    bool choose_korean_voice() {
        SPDVoice** voices = list_voices(connection);
        bool found = false;
        for (SPDVoice** v = voices; v != nullptr && *v != nullptr && !found; ++v) {
            const std::string_view language = (*v)->language != nullptr ? (*v)->language : "";
            if (language.substr(0, 2) == "ko" &&
                (language.size() == 2 || language[2] == '-' || language[2] == '_')) {
                found = (*v)->name == nullptr || set_voice(connection, (*v)->name) == 0;
            }
        }
        if (voices != nullptr) free_voices(voices);
        return found;
    }

    // Connects once (speech-dispatcher starts itself when it is not running)
    // and looks through its output modules for a Korean voice.
    bool connect() {
        if (tried) return korean;
        tried = true;
        if (!load()) return false;
        char* error = nullptr;
        connection = open("hwirodam", "read-aloud", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        std::free(error);
        if (connection == nullptr) return false;
        korean = set_language(connection, "ko") == 0 && choose_korean_voice();
        if (!korean) {
            char** modules = list_modules(connection);
            for (char** m = modules; m != nullptr && *m != nullptr && !korean; ++m) {
                korean = set_module(connection, *m) == 0 && set_language(connection, "ko") == 0 &&
                         choose_korean_voice();
            }
            if (modules != nullptr) free_modules(modules);
        }
        if (korean) set_rate(connection, SPEECH_RATE);
        return korean;
    }
};

}  // namespace

Voice system_voice() {
    auto sd = std::make_shared<SpeechDispatcher>();
    return {[sd] { return sd->connect(); },
            [sd](const std::string& text) {
                // MESSAGE waits behind what is being said; TEXT would cut it
                // off, and the feedback would be lost when the next question
                // comes by itself. The player's own acts call stop first.
                if (sd->korean && !text.empty()) sd->say(sd->connection, SPD_MESSAGE, text.c_str());
            },
            [sd] {
                if (sd->korean) sd->cancel(sd->connection);
            }};
}

}  // namespace hwirodam
