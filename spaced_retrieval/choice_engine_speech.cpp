// Reading aloud natively: each frame, what is new on the play screen goes to
// the system's Korean voice, the feedback first, as the page does it.
#include "../shared/senior_helpers.h"
#include "choice_engine.h"

#include <array>

namespace hwirodam {

bool ChoiceGame::_voice_ready() {
    if (!voice_asked_) {
        voice_asked_ = true;
        // The system's voice is looked for only now: a game that never reads
        // aloud never starts speech-dispatcher.
        voice_ = options.voice ? *options.voice : system_voice();
        try {
            voice_ready_ = voice_.korean && voice_.korean();
        } catch (...) {
            voice_ready_ = false;
        }
    }
    return voice_ready_;
}

void ChoiceGame::_caregiver_voice() {
    const bool play =
        family_game_ && (run_.state == GameState::PLAYING || run_.state == GameState::FEEDBACK);
    if (!play) {
        if (screen_voice_ != nullptr || voice_seen_ != std::array<long long, 5>{}) {
            voice_player_.stop();
            screen_voice_ = nullptr;
            voice_seen_ = {};
        }
        return;
    }
    const bool study = level_study_active();
    const LevelInfo info = level_manager->get_level_info();
    const std::array<long long, 5> seen{1, study ? 1 : 0, run_.study_index, info.level,
                                        info.question};
    if (seen == voice_seen_) return;
    voice_seen_ = seen;
    // The sentence's recording on its study screen, the question's with the question.
    const std::string* found = nullptr;
    for (const FactEntry& fact : voiced_facts_) {
        if (study) {
            const StudyScreen& screen = run_.study_screens[static_cast<size_t>(run_.study_index)];
            if (std::find(screen.lines.begin(), screen.lines.end(), fact.fact) !=
                    screen.lines.end() &&
                !fact.voice_fact.empty()) {
                found = &fact.voice_fact;
            }
        } else if (level_manager->current_trial &&
                   level_manager->current_trial->prompt == fact.question &&
                   !fact.voice_question.empty()) {
            found = &fact.voice_question;
        }
    }
    screen_voice_ = found;
    voice_player_.stop();
    if (found != nullptr) voice_player_.play(*found, VOICE_MAX_SECONDS + 0.5);
}

void ChoiceGame::_repeat_voice() {
    if (screen_voice_ != nullptr) {
        voice_player_.play(*screen_voice_, VOICE_MAX_SECONDS + 0.5);
        return;
    }
    if (!settings_.read_aloud || !_voice_ready() || said_.blocks.empty()) return;
    try {
        if (voice_.stop) voice_.stop();
        if (voice_.say) voice_.say(said_.blocks);
    } catch (...) {
        // speech is a help, never a condition of play
    }
}

std::optional<Rect> ChoiceGame::_repeat_button() const {
    if (!family_game_ || run_.state != GameState::PLAYING || options.record_web_blocks ||
        !ui_renderer) {
        return std::nullopt;
    }
    if (screen_voice_ == nullptr && !(settings_.read_aloud && voice_ready_)) return std::nullopt;
    const UIRenderer& ui = *ui_renderer;
    const TopBarLayout bar = top_bar_layout(1, 1, ui.medium_line, ui.small_line, SCREEN_WIDTH);
    const int w = ui.font_small.measure(language_manager->get_text("repeat_voice")) + 48;
    const int h = std::min(bar.bar.h - 12, ui.small_line + 24);
    return Rect{bar.bar.right() - w - 12, bar.bar.y + (bar.bar.h - h) / 2, w, h};
}

void ChoiceGame::_draw_repeat_button() {
    const std::optional<Rect> button = _repeat_button();
    if (!button) return;
    draw_panel(screen, *button, COLORS.WHITE, COLORS.PANEL_BORDER, 12);
    draw_wrapped_text(screen, language_manager->get_text("repeat_voice"), ui_renderer->font_small,
                      COLORS.BLACK, *button);
}

void ChoiceGame::_read_aloud() {
    if (!settings_.read_aloud) {
        // Turned off: what was being said stops with it.
        if (spoken_screen_ != -1) {
            spoken_screen_ = -1;
            spoken_seen_ = {};
            said_ = {};
            spoken_toast_.clear();
            if (voice_.stop) voice_.stop();
        }
        return;
    }
    const bool play = run_.state == GameState::PLAYING || run_.state == GameState::FEEDBACK;
    // A still screen costs a comparison, not the words made again.
    const LevelInfo info = play ? level_manager->get_level_info() : LevelInfo{};
    const bool toast_on = play && (run_.feedback_timer > 0 || run_.feedback_waits);
    const std::array<long long, 7> seen{static_cast<long long>(run_.state),
                                        play && level_study_active() ? 1 : 0,
                                        run_.study_index,
                                        info.level,
                                        info.question,
                                        toast_on ? 1 : 0,
                                        voice_asked_ ? 1 : 0};
    if (seen == spoken_seen_) {
        return;
    }
    spoken_seen_ = seen;
    SpokenView now;
    int screen = static_cast<int>(run_.state) * 2;
    if (play && level_study_active()) {
        const StudyScreen& study = run_.study_screens[static_cast<size_t>(run_.study_index)];
        std::vector<std::string> lines = {study.title};
        lines.insert(lines.end(), study.lines.begin(), study.lines.end());
        now.blocks = spoken_play(lines, {});
        screen += 1;
    } else if (play && level_manager->current_trial) {
        const Trial& trial = *level_manager->current_trial;
        now.blocks = spoken_play({trial.prompt}, trial.options);
    } else if (run_.state == GameState::LEVEL_COMPLETE) {
        std::vector<std::string> lines = {language_manager->get_text("complete")};
        lines.insert(lines.end(), run_.summary_lines.begin(), run_.summary_lines.end());
        now.blocks = spoken_play(lines, {});
    } else if (run_.state == GameState::GAME_COMPLETE) {
        now.blocks = spoken_play({language_manager->get_text("all_complete")}, {});
    }
    // Her recording is heard in place of the system's voice reading the screen.
    if (screen_voice_ != nullptr && play) {
        now.blocks.clear();
    }
    if (toast_on) {
        now.toast = run_.feedback_text;
    }
    // The voice is looked for when there is first something to say: finding
    // espeak-ng's Korean among its thousands of voices takes a second, better
    // spent before the first study screen than before the first frame.
    if ((now.blocks.empty() && now.toast.empty() && !voice_asked_) || !_voice_ready()) {
        return;
    }
    const bool new_screen = screen != spoken_screen_;
    if (now == said_ && !new_screen) {
        return;
    }
    // Only the feedback's own end comes without the player: what follows it
    // waits until the feedback has been heard.
    const bool feedback_ended =
        !spoken_toast_.empty() && now.toast != spoken_toast_ && run_.state != GameState::MENU;
    const SpeechStep step = speech_step(said_, now, !feedback_ended, new_screen);
    // Nothing has been said before the first screen read.
    const bool reading = spoken_screen_ != -1;
    said_ = now;
    spoken_toast_ = now.toast;
    spoken_screen_ = screen;
    try {
        if (step.interrupt && reading && voice_.stop) voice_.stop();
        if (!step.words.empty() && voice_.say) voice_.say(step.words);
    } catch (...) {
        // speech is a help, never a condition of play
    }
}

}  // namespace hwirodam
