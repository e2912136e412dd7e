// What the game reads aloud natively: the study sentence, the question with
// its options by number, and the feedback, each with its numbers said as
// people say them. Only what is new is read, as the page does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// One screen's words: the feedback on it, and the play screen's texts.
struct SpokenView {
    std::string toast;
    std::string blocks;
    friend bool operator==(const SpokenView&, const SpokenView&) = default;
};

// A line as a sentence: trimmed, with a full stop unless it has an ending.
std::string spoken_sentence(std::string_view line);

// The lines first, then each option after its number ("일 번, 사과.").
std::string spoken_play(const std::vector<std::string>& lines,
                        const std::vector<std::string>& options);

struct SpeechStep {
    // "" when nothing new is on screen.
    std::string words;
    // What is being said stops first.
    bool interrupt = false;
};

// The feedback before the play texts, each once. What the player brought
// about (an answer, a key, another screen) cuts off what is being said;
// the feedback's own end does not, so the next question waits behind it.
SpeechStep speech_step(const SpokenView& said, const SpokenView& now, bool player_caused,
                       bool new_screen);

}  // namespace hwirodam
