// What stands over the menu (the settings, the caregiver's area, the records'
// view): one kind of object on a stack the engine holds. The engine hands the
// top one its input, draws it, and asks it what the picture and the press
// guard depend on; the game's six states stay the engine's own.
#pragma once

#include "../shared/types.h"

#include <SDL.h>

#include <memory>
#include <optional>

namespace hwirodam {

class OverMenuScreen;

// What the engine does with the stack after a screen's input.
struct ScreenOutcome {
    enum class Kind { Stay, Close, Open };
    Kind kind = Kind::Stay;
    // For Open: the screen that goes over this one, which waits beneath it.
    std::unique_ptr<OverMenuScreen> next;

    static ScreenOutcome stay() { return {}; }
    static ScreenOutcome close() { return {Kind::Close, nullptr}; }
    static ScreenOutcome open(std::unique_ptr<OverMenuScreen> screen) {
        return {Kind::Open, std::move(screen)};
    }
};

class OverMenuScreen {
  public:
    OverMenuScreen() = default;
    virtual ~OverMenuScreen() = default;
    OverMenuScreen(const OverMenuScreen&) = delete;
    OverMenuScreen& operator=(const OverMenuScreen&) = delete;

    // A key going down, repeats included (a screen that counts only new
    // presses looks at `key.repeat`). `guarded`: Space or Return this soon
    // after a new screen was meant for the one before.
    virtual ScreenOutcome key(const SDL_KeyboardEvent& key, bool guarded) = 0;
    // Typed text or the input method's composition.
    virtual ScreenOutcome text(const SDL_Event& /*event*/) { return {}; }
    // A pointer going down; presses count at their release.
    virtual ScreenOutcome press(Point /*pos*/) { return {}; }
    // A pointer that went down at `down` coming up at `pos`; `counted` is
    // false when the guard held it back as it went down.
    virtual ScreenOutcome release(Point pos, Point down, bool counted) = 0;
    virtual ScreenOutcome wheel(int /*y*/) { return {}; }

    virtual void draw(SDL_Surface* screen) = 0;
    // Changes with everything the screen's picture depends on.
    virtual long long revision() const = 0;
    // Changes when the screen shows a page of its own on which a press must
    // wait out the guard again.
    virtual int guard_id() const { return 0; }
    // Where typed text goes on screen, for the input method's candidates.
    virtual std::optional<Rect> typing_rect() const { return std::nullopt; }
};

}  // namespace hwirodam
