// The system's speech, for reading aloud natively: speech-dispatcher on
// Linux, SAPI on Windows. The browser's page speaks for itself, so there the
// voice is none. Only a Korean voice is used: another language's voice
// reading Hangul is worse than silence.
#pragma once

#include <functional>
#include <string>

namespace hwirodam {

struct Voice {
    // Whether a Korean voice is there to speak; asked once, when reading
    // aloud is first wanted.
    std::function<bool()> korean;
    // Queued behind what is being said.
    std::function<void(const std::string&)> say;
    // What is being said and everything queued.
    std::function<void()> stop;
};

// The system's voice, connected on the first call of `korean`; its
// functions never throw and do nothing without speech.
Voice system_voice();

}  // namespace hwirodam
