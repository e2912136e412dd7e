// Random-input soak of the real Game under SDL's dummy video driver.
//
// Every frame pushes a random batch of real SDL events (keys the game reads
// and keys it does not, held-key repeats, presses on and off the screen,
// touches outside 0..1 and NaN, wheel turns up to the integer limits, window
// close), steps the frame as the loop does and checks the engine's
// invariants. A window close destroys that Game and starts a new one.
//
// The soak counts the answers of each session from the run totals and writes
// what it expects of the session log to <out>/expected.csv; check_soak.py
// compares the log with it.
//
//   hwirodam_soak --out DIR [--frames N] [--seed S] [--size WxH] [--draw-every K]
//                 [--marathons SHARE] [--first-completes 0|1]
#include "../sdl_events.h"
#include "game.h"
#include "platform_utils.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hwirodam::soak {
namespace {

namespace fs = std::filesystem;

struct Settings {
    long long frames = 20000;
    std::uint64_t seed = 0;
    bool seed_given = false;
    int width = 1440;
    int height = 900;
    int draw_every = 8;
    // Share of sessions played through to the end of the run.
    double marathon_share = 0.1;
    // The first session plays through, so that a short soak reaches the end too.
    bool first_completes = true;
    fs::path out;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: hwirodam_soak --out DIR [--frames N] [--seed S] [--size WxH] "
                 "[--draw-every K] [--marathons SHARE] [--first-completes 0|1]\n");
    std::exit(2);
}

Settings parse_args(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            usage();
        }
        const char* value = argv[++i];
        if (arg == "--frames") {
            s.frames = std::atoll(value);
        } else if (arg == "--seed") {
            s.seed = std::strtoull(value, nullptr, 10);
            s.seed_given = true;
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &s.width, &s.height) != 2) {
                usage();
            }
        } else if (arg == "--draw-every") {
            s.draw_every = std::max(1, std::atoi(value));
        } else if (arg == "--marathons") {
            s.marathon_share = std::atof(value);
        } else if (arg == "--first-completes") {
            s.first_completes = std::atoi(value) != 0;
        } else if (arg == "--out") {
            s.out = value;
        } else {
            usage();
        }
    }
    if (s.out.empty() || s.frames < 0) {
        usage();
    }
    return s;
}

constexpr int STATE_COUNT = static_cast<int>(GAME_STATES.size());

int state_index(GameState state) {
    for (int i = 0; i < STATE_COUNT; ++i) {
        if (GAME_STATES[static_cast<size_t>(i)].state == state) {
            return i;
        }
    }
    return -1;
}

const char* state_label(GameState state) {
    const int i = state_index(state);
    return i < 0 ? "<not a state>" : GAME_STATES[static_cast<size_t>(i)].name.data();
}

// What the soak can see of the engine between steps.
struct Snapshot {
    GameState state = GameState::MENU;
    bool active = false;
    int trials = 0;
    int score = 0;
    int focus = 0;
    int scroll = 0;
    int study_index = 0;
    int level = 0;
    int feedback_timer = 0;
    size_t option_count = 0;

    static Snapshot of(const ChoiceGame& g) {
        Snapshot s;
        s.state = g.run_state().state;
        s.active = g.run_state().session_active;
        s.trials = g.run_state().total_trials;
        s.score = g.run_state().total_score;
        s.focus = g.run_state().keyboard_focus_index;
        s.scroll = g.run_state().license_scroll_offset;
        s.study_index = g.run_state().study_index;
        s.level = g.levels()->current_level;
        s.feedback_timer = g.run_state().feedback_timer;
        s.option_count = g.run_state().option_rects.size();
        return s;
    }

    // Everything an input could change.
    bool same_as(const Snapshot& o) const {
        return state == o.state && active == o.active && trials == o.trials && score == o.score &&
               focus == o.focus && scroll == o.scroll && study_index == o.study_index &&
               level == o.level && feedback_timer == o.feedback_timer &&
               option_count == o.option_count;
    }
};

enum class Kind {
    Confirm,         // Return or Space
    Escape,          // only ever first in a frame's batch (see account_events)
    Info,            // the I key
    Arrow,           //
    ClickCorrect,    // left press on the correct option
    ClickOption,     // left press on any option
    ClickAnywhere,   // left press anywhere, on or off the screen
    FingerCorrect,   // finger on the correct option
    FingerAnywhere,  // finger at any coordinates, NaN and infinities included
    Wheel,           //
    Inert,           // events the game must not react to
    Quit,            // window close
    COUNT
};
constexpr size_t KIND_COUNT = static_cast<size_t>(Kind::COUNT);
using Weights = std::array<double, KIND_COUNT>;

// Inputs that the state (and mode) leaves wholly without effect.
// `waits`: the feedback stays until a press (the player's settings).
bool does_nothing(GameState state, bool study, Kind k, bool waits) {
    if (k == Kind::Inert) {
        return true;
    }
    switch (state) {
        case GameState::MENU:
            return k == Kind::Escape || k == Kind::Arrow || k == Kind::Wheel;
        case GameState::LICENSE:
            return k == Kind::Confirm || k == Kind::Info;
        case GameState::PLAYING:
            return k == Kind::Info || k == Kind::Wheel || (study && k == Kind::Arrow);
        case GameState::FEEDBACK:
            if (waits &&
                (k == Kind::Confirm || k == Kind::ClickCorrect || k == Kind::FingerCorrect ||
                 k == Kind::ClickOption || k == Kind::ClickAnywhere || k == Kind::FingerAnywhere)) {
                return false;
            }
            return k != Kind::Escape && k != Kind::Quit;
        case GameState::LEVEL_COMPLETE:
        case GameState::GAME_COMPLETE:
            return k == Kind::Escape || k == Kind::Info || k == Kind::Arrow || k == Kind::Wheel;
    }
    return false;
}

// Inputs after which the state stays the same (the guide scrolls, the focus moves).
bool keeps_state(GameState state, bool study, Kind k, bool waits) {
    return does_nothing(state, study, k, waits) ||
           (state == GameState::LICENSE && (k == Kind::Wheel || k == Kind::Arrow)) ||
           (state == GameState::PLAYING && !study && k == Kind::Arrow);
}

class Soak {
  public:
    explicit Soak(Settings settings) : s_(std::move(settings)), rng_(s_.seed) {}

    int run();

  private:
    // ---- Random values ---------------------------------------------------
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    bool chance(double p) { return uniform() < p; }
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(range(0, static_cast<int>(v.size()) - 1))];
    }

    int any_coordinate(int extent) {
        switch (range(0, 5)) {
            case 0:
                return pick(
                    std::vector<int>{INT_MIN, -1, 0, extent - 1, extent, extent + 1, INT_MAX});
            case 1:
                return range(-5000, -1);
            case 2:
                return range(extent, extent + 5000);
            default:
                return range(0, extent - 1);
        }
    }

    float any_fraction() {
        const float inf = std::numeric_limits<float>::infinity();
        switch (range(0, 6)) {
            case 0:
                return pick(std::vector<float>{std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                                               0.0f, 1.0f, -0.0f, std::numeric_limits<float>::max(),
                                               std::numeric_limits<float>::denorm_min()});
            case 1:
                return static_cast<float>(uniform() * 6.0 - 3.0);
            case 2:
                return static_cast<float>((uniform() - 0.5) * 1e9);
            default:
                return static_cast<float>(uniform());
        }
    }

    // ---- Events ----------------------------------------------------------
    static void push(SDL_Event& e) {
        e.common.timestamp = SDL_GetTicks();
        if (SDL_PushEvent(&e) < 0) {
            std::fprintf(stderr, "soak: SDL_PushEvent failed: %s\n", SDL_GetError());
            std::exit(1);
        }
    }

    static void push_key(SDL_Keycode sym, bool repeat, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e = events::key(sym, repeat, type);
        push(e);
    }

    static void push_button(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0,
                            Uint32 type = SDL_MOUSEBUTTONDOWN) {
        SDL_Event e = events::button(x, y, button, which, type);
        push(e);
    }

    static void push_finger(float x, float y, Uint32 type = SDL_FINGERDOWN) {
        SDL_Event e = events::finger(x, y, type);
        push(e);
    }

    // A press on the centre of option `index`, by mouse or by finger.
    void press_option(size_t index, bool finger) {
        const Rect& r = game_->run_state().option_rects.at(index);
        // Presses count at the release.
        if (finger) {
            const float fx =
                (static_cast<float>(r.centerx()) + 0.5f) / static_cast<float>(s_.width);
            const float fy =
                (static_cast<float>(r.centery()) + 0.5f) / static_cast<float>(s_.height);
            push_finger(fx, fy);
            push_finger(fx, fy, SDL_FINGERUP);
        } else {
            const Uint32 which = chance(0.5) ? 0 : 1;
            push_button(r.centerx(), r.centery(), SDL_BUTTON_LEFT, which);
            push_button(r.centerx(), r.centery(), SDL_BUTTON_LEFT, which, SDL_MOUSEBUTTONUP);
        }
    }

    bool answering() const {
        return game_->run_state().state == GameState::PLAYING && !game_->level_study_active() &&
               !game_->run_state().study_phase && !game_->run_state().option_rects.empty();
    }

    void push_wheel() {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        const int y = chance(0.1) ? pick(std::vector<int>{INT_MIN, INT_MIN + 1, INT_MAX, -INT_MAX})
                                  : range(-6, 6);
        e.wheel.y = y;
        e.wheel.x = chance(0.2) ? range(-3, 3) : 0;
        e.wheel.preciseY =
            chance(0.05) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(y);
        e.wheel.direction = chance(0.2) ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = any_coordinate(s_.width);
        e.wheel.mouseY = any_coordinate(s_.height);
        push(e);
    }

    // Events the game reads nothing from: releases, keys it does not use,
    // other buttons, repeats of held keys, touch-made mouse presses (the
    // finger event counts), motion and window traffic.
    void push_inert() {
        static const std::vector<SDL_Keycode> read_keys = {SDLK_ESCAPE, SDLK_i,     SDLK_LEFT,
                                                           SDLK_RIGHT,  SDLK_UP,    SDLK_DOWN,
                                                           SDLK_SPACE,  SDLK_RETURN};
        static const std::vector<SDL_Keycode> other_keys = {
            SDLK_KP_ENTER, SDLK_RETURN2, SDLK_TAB,    SDLK_BACKSPACE, SDLK_a,      SDLK_q,
            SDLK_F1,       SDLK_F12,     SDLK_INSERT, SDLK_DELETE,    SDLK_LSHIFT, SDLK_LALT,
            SDLK_KP_8,     SDLK_KP_2,    SDLK_0,      SDLK_UNKNOWN,   SDLK_AC_BACK};
        switch (range(0, 9)) {
            case 0:
                push_key(pick(other_keys), chance(0.3));
                break;
            case 1:
                push_key(pick(read_keys), false, SDL_KEYUP);
                break;
            case 2:
                push_key(pick(read_keys), true);
                break;
            case 3:
                push_button(any_coordinate(s_.width), any_coordinate(s_.height),
                            static_cast<Uint8>(pick(std::vector<int>{
                                SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, 0, 200})));
                break;
            case 4:
                push_button(any_coordinate(s_.width), any_coordinate(s_.height), SDL_BUTTON_LEFT,
                            SDL_TOUCH_MOUSEID);
                break;
            case 5:
                // A left button's or a finger's release ends a press: not inert.
                push_button(any_coordinate(s_.width), any_coordinate(s_.height), SDL_BUTTON_RIGHT,
                            0, SDL_MOUSEBUTTONUP);
                break;
            case 6:
                push_finger(any_fraction(), any_fraction(), SDL_FINGERMOTION);
                break;
            case 7: {
                SDL_Event e{};
                e.type = SDL_MOUSEMOTION;
                e.motion.x = any_coordinate(s_.width);
                e.motion.y = any_coordinate(s_.height);
                e.motion.xrel = range(-100, 100);
                push(e);
                break;
            }
            case 8: {
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                e.window.event = static_cast<Uint8>(pick(std::vector<int>{
                    SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_SIZE_CHANGED,
                    SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_CLOSE}));
                e.window.data1 = range(-10, 5000);
                e.window.data2 = range(-10, 5000);
                push(e);
                break;
            }
            default: {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                std::snprintf(e.text.text, sizeof e.text.text, "%s",
                              pick(std::vector<const char*>{"i", " ", "\xed\x9c\x98", "\n"}));
                push(e);
                break;
            }
        }
    }

    // Held keys go on repeating over the next frames.
    void push_held_repeat() {
        if (held_frames_ > 0) {
            --held_frames_;
            push_key(held_key_, true);
        }
    }

    void push_read_key(SDL_Keycode key) {
        push_key(key, false);
        if (held_frames_ == 0 && chance(0.15)) {
            held_key_ = key;
            held_frames_ = range(1, 40);
        }
    }

    Weights weights_for(const Snapshot& now) const {
        // Confirm Escape Info Arrow ClickCorrect ClickOption ClickAnywhere
        // FingerCorrect FingerAnywhere Wheel Inert Quit
        Weights w{};
        switch (now.state) {
            case GameState::MENU:
                w = {20, 4, 25, 4, 0, 0, 8, 0, 6, 4, 12, 0.4};
                break;
            case GameState::LICENSE:
                w = {10, 6, 6, 5, 0, 0, 3, 0, 2, 40, 12, 0.4};
                break;
            case GameState::PLAYING:
                if (game_->level_study_active() || game_->run_state().study_phase) {
                    w = {30, 0.8, 4, 4, 0, 0, 10, 0, 5, 3, 12, 0.2};
                } else {
                    w = {14, 0.4, 3, 14, 22, 10, 5, 6, 3, 3, 14, 0.1};
                }
                break;
            case GameState::FEEDBACK:
                w = {10, 0.05, 3, 5, 6, 4, 5, 3, 3, 3, 12, 0.03};
                break;
            case GameState::LEVEL_COMPLETE:
                w = {30, 5, 5, 5, 0, 0, 10, 0, 5, 5, 12, 0.3};
                break;
            case GameState::GAME_COMPLETE:
                w = {20, 6, 6, 6, 0, 0, 8, 0, 5, 6, 12, 1.0};
                break;
        }
        // Lingering in a state: only inputs that keep it.
        if (linger_ > 0) {
            const bool study = game_->level_study_active() || game_->run_state().study_phase;
            for (size_t k = 0; k < KIND_COUNT; ++k) {
                if (!keeps_state(now.state, study, static_cast<Kind>(k),
                                 game_->run_state().feedback_waits)) {
                    w[k] = 0;
                }
            }
        }
        // A long session reaches the end of the run; it is never left early.
        if (marathon_ && now.active) {
            w[static_cast<size_t>(Kind::Escape)] = 0;
            w[static_cast<size_t>(Kind::Quit)] = 0;
        }
        return w;
    }

    Kind draw_kind(const Weights& w) {
        std::discrete_distribution<size_t> d(w.begin(), w.end());
        return static_cast<Kind>(d(rng_));
    }

    // Pushes one frame's batch; returns its kinds in order.
    std::vector<Kind> push_batch(const Snapshot& now) {
        std::vector<Kind> kinds;
        // A held key's repeat is inert, so it may come before an opening Escape.
        push_held_repeat();
        const double roll = uniform();
        const int count = roll < 0.5    ? 0
                          : roll < 0.85 ? 1
                          : roll < 0.97 ? range(2, 4)
                                        : range(5, 12);
        const Weights w = weights_for(now);
        for (int i = 0; i < count; ++i) {
            Kind k = draw_kind(w);
            // Escape only opens a batch: then the soak knows which session the
            // frame's answers belong to.
            if (k == Kind::Escape && i > 0) {
                k = Kind::Inert;
            }
            // A close behind other events only where no session can begin
            // before it (one that begins and ends within a frame is unseen).
            if (k == Kind::Quit && i > 0 && (!now.active || kinds.front() == Kind::Escape)) {
                k = Kind::Inert;
            }
            kinds.push_back(k);
            switch (k) {
                case Kind::Confirm:
                    push_read_key(chance(0.5) ? SDLK_RETURN : SDLK_SPACE);
                    break;
                case Kind::Escape:
                    push_read_key(SDLK_ESCAPE);
                    break;
                case Kind::Info:
                    push_read_key(SDLK_i);
                    break;
                case Kind::Arrow:
                    // The guide's scrolling keys move nothing but the guide.
                    push_read_key(pick(std::vector<SDL_Keycode>{
                        SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_UP, SDLK_DOWN, SDLK_PAGEUP,
                        SDLK_PAGEDOWN, SDLK_HOME, SDLK_END}));
                    break;
                case Kind::ClickCorrect:
                case Kind::FingerCorrect:
                    if (answering()) {
                        const auto trial = game_->levels()->get_current_trial();
                        const int c = trial ? trial->correct_index : -1;
                        if (c >= 0 &&
                            static_cast<size_t>(c) < game_->run_state().option_rects.size()) {
                            press_option(static_cast<size_t>(c), k == Kind::FingerCorrect);
                            break;
                        }
                    }
                    push_button(any_coordinate(s_.width), any_coordinate(s_.height));
                    break;
                case Kind::ClickOption:
                    if (!game_->run_state().option_rects.empty()) {
                        press_option(
                            static_cast<size_t>(range(
                                0, static_cast<int>(game_->run_state().option_rects.size()) - 1)),
                            chance(0.3));
                    } else {
                        push_button(any_coordinate(s_.width), any_coordinate(s_.height));
                    }
                    break;
                case Kind::ClickAnywhere: {
                    // Down and up, here or after a slide.
                    const Uint32 which = chance(0.8) ? 0 : 7;
                    push_button(any_coordinate(s_.width), any_coordinate(s_.height),
                                SDL_BUTTON_LEFT, which);
                    push_button(any_coordinate(s_.width), any_coordinate(s_.height),
                                SDL_BUTTON_LEFT, which, SDL_MOUSEBUTTONUP);
                    break;
                }
                case Kind::FingerAnywhere: {
                    const float fx = any_fraction();
                    const float fy = any_fraction();
                    push_finger(fx, fy);
                    push_finger(chance(0.7) ? fx : any_fraction(),
                                chance(0.7) ? fy : any_fraction(), SDL_FINGERUP);
                    break;
                }
                case Kind::Wheel:
                    push_wheel();
                    break;
                case Kind::Inert:
                    push_inert();
                    break;
                case Kind::Quit: {
                    SDL_Event e{};
                    e.type = SDL_QUIT;
                    push(e);
                    // What follows a close in the same frame is dropped.
                    if (chance(0.5)) {
                        push_read_key(SDLK_RETURN);
                    }
                    break;
                }
                case Kind::COUNT:
                    break;
            }
            if (k == Kind::Quit) {
                break;
            }
        }
        return kinds;
    }

    // ---- Checks ----------------------------------------------------------
    __attribute__((format(printf, 2, 3))) void fail(const char* fmt, ...) {
        std::fprintf(stderr, "soak: frame %lld (seed %llu, game %d, state %s): ", frame_,
                     static_cast<unsigned long long>(s_.seed), games_,
                     state_label(game_->run_state().state));
        va_list args;
        va_start(args, fmt);
        std::vfprintf(stderr, fmt, args);
        va_end(args);
        std::fprintf(stderr, "\n");
        failed_ = true;
    }

    // `open`: the window is still open (after a close the state stays as it
    // was, with the session finished).
    void check_invariants(const Snapshot& now, bool open) {
        if (state_index(now.state) < 0) {
            fail("state %d is none of the six", static_cast<int>(now.state));
            return;
        }
        if (now.option_count > 0 &&
            (now.focus < 0 || static_cast<size_t>(now.focus) >= now.option_count)) {
            fail("focus %d outside %zu options", now.focus, now.option_count);
        }
        if (now.score < 0 || now.trials < 0 || now.score > now.trials) {
            fail("run totals %d / %d", now.score, now.trials);
        }
        // A missed fact asked again adds at most two askings and their fillers a level.
        const PlayerSettings& chosen = game_->player_settings();
        const int most =
            chosen.ask_again_after_miss ? 240 + TOTAL_LEVELS * MAX_EXTRA_ASKINGS * 6 : 240;
        if (now.trials > most) {
            fail("%d answers in one run of at most %d trials", now.trials, most);
        }
        if (now.state != GameState::FEEDBACK && now.feedback_timer != 0) {
            fail("feedback timer %d outside feedback", now.feedback_timer);
        }
        // The feedback runs for its pace's frames, or waits with no timer.
        const bool waits = game_->run_state().feedback_waits;
        if (now.state == GameState::FEEDBACK &&
            (waits ? now.feedback_timer != 0
                   : now.feedback_timer < 1 ||
                         now.feedback_timer > feedback_frames(chosen.feedback))) {
            fail("feedback timer %d in feedback", now.feedback_timer);
        }
        const bool in_run = now.state == GameState::PLAYING || now.state == GameState::FEEDBACK ||
                            now.state == GameState::LEVEL_COMPLETE;
        if (open && in_run != now.active) {
            fail("session %s in this state", now.active ? "running" : "not running");
        }
        if (now.state == GameState::PLAYING && now.option_count == 0) {
            fail("play screen without options");
        }
        if (now.level < 0 || now.level >= TOTAL_LEVELS) {
            fail("level index %d", now.level);
        }
        if (now.scroll < 0) {
            fail("guide scrolled to %d", now.scroll);
        }
        if (now.state == GameState::GAME_COMPLETE && !whole_run(now.trials)) {
            fail("run complete after %d answers", now.trials);
        }
    }

    // ---- Sessions ----------------------------------------------------------
    void open_session(const Snapshot& now) {
        ++sessions_;
        answers_ = now.trials;
        correct_ = now.score;
        if (now.trials > 1 || now.score > now.trials) {
            fail("new session begins with totals %d / %d", now.score, now.trials);
        }
        marathon_ = chance(s_.marathon_share);
    }

    void close_session(const char* status) {
        expected_ << sessions_ << ',' << games_ << ',' << answers_ << ',' << correct_ << ','
                  << status << '\n';
        expected_.flush();
        ++rows_expected_;
        if (std::strcmp(status, "completed") == 0) {
            ++completed_;
        }
        marathon_ = false;
    }

    // Session bookkeeping across the event step of one frame.
    // Answers a whole run has: 240, more when a missed fact is asked again.
    bool whole_run(int answers) const {
        if (!game_->player_settings().ask_again_after_miss) {
            return answers == 240;
        }
        return answers >= 240 && answers <= 240 + TOTAL_LEVELS * MAX_EXTRA_ASKINGS * 6;
    }

    void account_events(const std::vector<Kind>& kinds, const Snapshot& before,
                        const Snapshot& after, bool keep, bool waited = false) {
        const bool escape_first = !kinds.empty() && kinds.front() == Kind::Escape;
        const bool escape_ends =
            escape_first && before.active &&
            (before.state == GameState::PLAYING || before.state == GameState::FEEDBACK);
        if (escape_ends) {
            // Escape came first, so no answer of this frame belongs to the old session.
            close_session("stopped");
            if (after.active) {
                open_session(after);
            }
            return;
        }
        if (before.active && after.active) {
            const int delta = after.trials - before.trials;
            const int gained = after.score - before.score;
            if (delta < 0 || gained < 0) {
                fail("run totals went back from %d / %d to %d / %d", before.score, before.trials,
                     after.score, after.trials);
            } else if (delta > 1 || gained > delta) {
                fail("%d answers (%d correct) in one frame", delta, gained);
            }
            answers_ += std::max(0, delta);
            correct_ += std::max(0, gained);
        } else if (!before.active && after.active) {
            open_session(after);
        } else if (before.active && !after.active && waited &&
                   after.state == GameState::GAME_COMPLETE) {
            // The last toast, waiting for a press, was pressed on: the run is complete.
            answers_ += after.trials - before.trials;
            correct_ += after.score - before.score;
            if (!whole_run(answers_)) {
                fail("run completed after %d answers", answers_);
            }
            close_session("completed");
        } else if (before.active && !after.active) {
            if (keep) {
                fail("session ended in the event step without Escape or window close");
            }
            answers_ += after.trials - before.trials;
            correct_ += after.score - before.score;
            close_session("stopped");
        } else if (after.trials < before.trials || after.score < before.score) {
            fail("run totals changed outside a session");
        }
    }

    void account_update(const Snapshot& before, const Snapshot& after) {
        if (after.trials != before.trials || after.score != before.score) {
            fail("update changed the run totals");
        }
        if (!before.active && after.active) {
            fail("update started a session");
        }
        if (before.active && !after.active) {
            if (after.state != GameState::GAME_COMPLETE) {
                fail("session ended by itself outside the end of the run");
            }
            if (!whole_run(answers_)) {
                fail("run completed after %d answers", answers_);
            }
            close_session("completed");
        }
    }

    // ---- Games -------------------------------------------------------------
    void new_game() {
        EngineOptions options;
        options.log_dir = s_.out / "session_logs";
        options.log_fallback_dir = s_.out / "fallback";
        options.player_data_dir = s_.out / "player";
        options.family_file = s_.out / "family" / "family_facts.json";
        // Every choice of the settings screen, the toast that waits included.
        PlayerSettings settings;
        settings.feedback = static_cast<FeedbackPace>(range(0, 2));
        settings.show_answer_after_miss = chance(0.5);
        settings.ask_again_after_miss = chance(0.5);
        // Reading aloud through a voice of the soak's own: the machine's
        // speech is never started, and any press may turn it on or off.
        settings.read_aloud = chance(0.5);
        options.voice = Voice{[] { return true; }, [](const std::string&) {}, [] {}};
        options.settings = settings;
        options.record_web_blocks = chance(0.3);
        // A press may land on the records' "보고서 만들기": the report is
        // written, but no browser opens from a test.
        options.open_report = [](const std::filesystem::path&) { return true; };
        game_ = std::make_unique<Game>(options);
        ++games_;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        held_frames_ = 0;
        last_drawn_ = -1;
    }

    void draw(GameState state) {
        game_->draw();
        game_->_present();
        ++draws_[static_cast<size_t>(state_index(state))];
        last_drawn_ = state_index(state);
    }

    Settings s_;
    std::mt19937_64 rng_;
    std::unique_ptr<Game> game_;
    std::ofstream expected_;
    long long frame_ = 0;
    int games_ = 0;
    int sessions_ = 0;
    int rows_expected_ = 0;
    int completed_ = 0;
    int answers_ = 0;
    int correct_ = 0;
    bool marathon_ = false;
    SDL_Keycode held_key_ = SDLK_UNKNOWN;
    int held_frames_ = 0;
    int last_drawn_ = -1;
    bool failed_ = false;
    std::array<long long, STATE_COUNT> frames_in_{};
    std::array<long long, STATE_COUNT> draws_{};
    std::array<long long, STATE_COUNT> entries_{};
    int linger_ = 0;
};

int Soak::run() {
    std::error_code ec;
    fs::create_directories(s_.out, ec);
    expected_.open(s_.out / "expected.csv", std::ios::binary | std::ios::trunc);
    if (!expected_) {
        std::fprintf(stderr, "soak: cannot write %s\n", (s_.out / "expected.csv").c_str());
        return 2;
    }
    expected_ << "session,game,answers,correct,status\n";

    // The level generator draws from the same seed, so a failing run repeats.
    random_engine().seed(s_.seed);
    init_display_constants(s_.width, s_.height);
    new_game();
    bool first_session = s_.first_completes;

    const auto started = std::chrono::steady_clock::now();
    for (frame_ = 0; frame_ < s_.frames && !failed_; ++frame_) {
        const Snapshot before = Snapshot::of(*game_);
        const std::vector<Kind> kinds = push_batch(before);
        const bool study = game_->level_study_active() || game_->run_state().study_phase;
        const bool waits = game_->run_state().feedback_waits;
        const bool quiet = std::all_of(kinds.begin(), kinds.end(), [&](Kind k) {
            return does_nothing(before.state, study, k, waits);
        });
        const bool kept = std::all_of(kinds.begin(), kinds.end(), [&](Kind k) {
            return keeps_state(before.state, study, k, waits);
        });

        // One frame step as the game runs it; the soak looks between its parts.
        Snapshot mid;
        Snapshot after;
        StepProbe probe;
        probe.after_events = [&] { mid = Snapshot::of(*game_); };
        probe.after_update = [&] { after = Snapshot::of(*game_); };
        const bool keep = game_->step(FrameDraw::Skip, &probe);
        if (quiet && !mid.same_as(before)) {
            fail("inputs without effect here changed the game (state %s -> %s)",
                 state_label(before.state), state_label(mid.state));
        } else if (kept && mid.state != before.state) {
            fail("inputs that keep the state moved it from %s to %s", state_label(before.state),
                 state_label(mid.state));
        }
        const int sessions_before = sessions_;
        account_events(kinds, before, mid, keep, waits);
        if (first_session && sessions_ > sessions_before) {
            marathon_ = true;
            first_session = false;
        }

        account_update(mid, after);
        check_invariants(after, keep);
        const size_t shown_index = static_cast<size_t>(std::max(0, state_index(after.state)));
        ++frames_in_[shown_index];
        if (after.state != before.state || frame_ == 0) {
            ++entries_[shown_index];
            // Now and then stay a while, with inputs that must keep the state.
            // A session playing through lingers only between levels.
            const bool hurry = marathon_ && (after.state == GameState::PLAYING);
            linger_ =
                after.state != GameState::FEEDBACK && !hurry && chance(0.4) ? range(5, 60) : 0;
        } else if (linger_ > 0) {
            --linger_;
        }

        // Each state is drawn on entry and then every k-th frame.
        const int shown = state_index(after.state);
        if (!keep || shown != last_drawn_ || frame_ % s_.draw_every == 0) {
            draw(after.state);
        }

        if (!keep) {
            if (after.active) {
                fail("window closed with the session still running");
            }
            // The program's final clean-up asks once more; it must write nothing.
            game_->end_session();
            game_.reset();
            new_game();
        }
    }

    // Close the last window as a player would.
    if (!failed_) {
        const Snapshot before = Snapshot::of(*game_);
        SDL_Event e{};
        e.type = SDL_QUIT;
        push(e);
        Snapshot mid;
        StepProbe probe;
        probe.after_events = [&] { mid = Snapshot::of(*game_); };
        const bool keep = game_->step(FrameDraw::Draw, &probe);
        if (keep) {
            fail("window close did not end the loop");
        }
        account_events({Kind::Quit}, before, mid, keep);
        ++draws_[static_cast<size_t>(std::max(0, state_index(game_->run_state().state)))];
        game_->end_session();
    }
    game_.reset();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("frames %lld\nseed %llu\nscreen %dx%d\ngames %d\nsessions %d\ncompleted %d\n",
                frame_, static_cast<unsigned long long>(s_.seed), s_.width, s_.height, games_,
                sessions_, completed_);
    for (int i = 0; i < STATE_COUNT; ++i) {
        std::printf("state %-15s entered %7lld frames %9lld drawn %8lld\n",
                    GAME_STATES[i].name.data(), entries_[i], frames_in_[i], draws_[i]);
    }
    std::printf("seconds %.1f\n", seconds);
    for (int i = 0; i < STATE_COUNT; ++i) {
        // With a first session that plays through, every state comes round.
        if (frames_in_[i] == 0 && s_.first_completes) {
            std::fprintf(stderr, "soak: state %s never visited\n", GAME_STATES[i].name.data());
            failed_ = true;
        }
    }
    if (rows_expected_ != sessions_) {
        std::fprintf(stderr, "soak: %d sessions but %d finished\n", sessions_, rows_expected_);
        failed_ = true;
    }
    return failed_ ? 1 : 0;
}

}  // namespace
}  // namespace hwirodam::soak

int main(int argc, char** argv) {
    hwirodam::soak::Settings settings = hwirodam::soak::parse_args(argc, argv);
    if (!settings.seed_given) {
        settings.seed = std::random_device{}();
    }
    try {
        return hwirodam::soak::Soak(settings).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
