/*
 * Turns what is on screen into text for a voice. spoken_play sends each line and option through
 * read_numbers_aloud and then spoken_sentence, and joins the results with single spaces.
 * speech_step compares the view already said with the present one and picks the words still to be
 * said. Nothing is remembered between calls, so the caller has to keep the said view.
 */
#include "speech/spoken_screen.h"

#include "speech/korean_numbers.h"

namespace hwirodam {

namespace {

bool ends_sentence(std::string_view s) {
    for (std::string_view end : {".", "?", "!", "。"}) {
        if (s.size() >= end.size() && s.substr(s.size() - end.size()) == end) return true;
    }
    return false;
}

}  // namespace

std::string spoken_sentence(std::string_view line) {
    constexpr std::string_view SPACE = " \t\r\n";
    const size_t begin = line.find_first_not_of(SPACE);
    if (begin == std::string_view::npos) return {};
    const std::string_view trimmed = line.substr(begin, line.find_last_not_of(SPACE) - begin + 1);
    return std::string(trimmed) + (ends_sentence(trimmed) ? "" : ".");
}

std::string spoken_play(const std::vector<std::string>& lines,
                        const std::vector<std::string>& options) {
    std::string out;
    const auto add = [&out](const std::string& part) {
        if (part.empty()) return;
        out += (out.empty() ? "" : " ") + part;
    };
    for (const std::string& line : lines) add(spoken_sentence(read_numbers_aloud(line)));
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string option = spoken_sentence(read_numbers_aloud(options[i]));
        // A blank option is left out but still uses up its number, so the third of {"사과", "", "배"}
        // is still called three.
        if (!option.empty()) add(option_number_words(static_cast<int>(i) + 1) + ", " + option);
    }
    return out;
}

SpeechStep speech_step(const SpokenView& said, const SpokenView& now, bool player_caused,
                       bool new_screen) {
    SpeechStep step;
    if (!now.toast.empty() && now.toast != said.toast) {
        step.words = read_numbers_aloud(now.toast);
    } else if (!now.blocks.empty() && now.blocks != said.blocks) {
        step.words = now.blocks;
    }
    // A new screen interrupts even when it brings no words, so speech about the old one does not
    // run on.
    step.interrupt = player_caused && (!step.words.empty() || new_screen);
    return step;
}

}  // namespace hwirodam
