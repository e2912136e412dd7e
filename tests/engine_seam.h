// The tests' one way into the engine's run, for the test harness, the scene
// driver and the benchmarks built on it.
#pragma once

#include "choice_engine.h"

#include <memory>
#include <string>

namespace hwirodam {

// The tests' one way to set the engine's run without playing to it: a screen
// reached directly, totals given. The game itself writes its run only
// through the state table.
struct EngineSeam {
    static RunState& run(ChoiceGame& game) { return game.run_; }
    static void start_level(ChoiceGame& game, int level) { game.start_level(level); }
    static std::unique_ptr<LevelManager>& level_manager(ChoiceGame& game) {
        return game.level_manager;
    }
    // Shows the toast for a catalogue key, as an answer does.
    static void set_feedback(ChoiceGame& game, const std::string& key, Color color) {
        game._set_feedback(key, color);
    }
    // The surface the engine draws each frame on, to read its pixels (or, in
    // the frame benchmark, to clear it for a bare frame).
    static SDL_Surface* frame(ChoiceGame& game) { return game.screen; }
    static std::optional<Rect> repeat_button(const ChoiceGame& game) {
        return game._repeat_button();
    }
};

}  // namespace hwirodam
