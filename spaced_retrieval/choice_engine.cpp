/*
 * Runs the quiz from window creation to the last frame. A frame clock paces the loop; each step
 * reads events, moves the timers on and draws only when the picture would differ. Key presses,
 * pointer presses, page actions and the end of the feedback time become InputEvents for _dispatch,
 * the state machine that moves run_ between menu, play, feedback, completion and guide. An answer
 * goes through _handle_choice to the score and the logs. After the feedback a family game asks its
 * schedule for the next question, while the built-in game walks its levels and keeps a resume
 * point.
 */
#include "choice_engine.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "family/fact_photo.h"
#include "platform_utils.h"
#include "system/platform_exit.h"
#include "system/test_faults.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

// ---- Frame clock -----------------------------------------------------------

bool ChoiceGame::FrameClock::tick(int fps, std::vector<SDL_Event>* held) {
    // Frames are due at exact 1/fps steps of the high-resolution counter:
    // whole-millisecond steps (16 ms) would let 62.5 frames begin a second.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // Both max calls keep the arithmetic valid: an fps of 0 or less counts as 1, and the period is
    // never 0. With a counter of 1,000,000 a second and 60 fps the period is 16,666 counts.
    const Uint64 period = std::max<Uint64>(1, frequency / static_cast<Uint64>(std::max(1, fps)));
    Uint64 now = SDL_GetPerformanceCounter();
    // A frame less than two periods late keeps the old schedule: the wait below is skipped and
    // last_tick moves on by one period, so the next frame catches up. From two periods on,
    // catching up would mean a burst of frames, so the schedule restarts at now.
    if (last_tick == 0 || now >= last_tick + 2 * period) {
        // The first frame, or one far behind: start the schedule afresh.
        last_tick = now;
        return false;
    }
    const Uint64 due = last_tick + period;
    bool pumped = false;
    // last_tick can lie ahead of now, because a press that ends the wait early still books its
    // whole slot. With 16 ms slots from 0, an event at 5 ms returns at once and sets last_tick to
    // 16. The next call, at 6 ms, first waits until 16, holding what arrives, and only from there
    // may an event end the wait early.
    while (now < due) {
        // A step that came early leaves the rest of its slot to itself.
        const bool slot_open = now >= last_tick;
        if (held != nullptr && slot_open && !held->empty()) {
            // A press shows at once, still one step per slot.
            break;
        }
        const Uint64 until = slot_open ? due : last_tick;
        // Rounded up, so a frame never begins before it is due.
        const Uint64 wait_ms = ((until - now) * 1000 + frequency - 1) / frequency;
        // Without a list to hold events the clock only sleeps, and the queue is left for the
        // caller to read.
        if (held == nullptr) {
            SDL_Delay(static_cast<Uint32>(wait_ms));
        } else {
            SDL_Event event;
            // A return of 0 means that the time ran out with no event. It is remembered in pumped,
            // so that handle_events can skip a second look at the window system.
            pumped = SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms)) == 0;
            if (!pumped) {
                held->push_back(event);
            } else if (SDL_GetPerformanceCounter() - now < (until - now) / 2) {
                // The wait failed rather than timed out: sleep instead of spinning.
                SDL_Delay(static_cast<Uint32>(wait_ms));
            }
        }
        now = SDL_GetPerformanceCounter();
    }
    // The due time is stored, not the time now, so small delays do not add up and the frames stay
    // on one grid.
    last_tick = due;
    return pumped;
}

// ---- Construction ----------------------------------------------------------

namespace {

constexpr Uint32 FIRST_FRAME_SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

// Throws when SDL cannot start, as no window can be made without video. The hint is set before
// SDL_Init so that it already holds when the subsystems come up.
void init_sdl() {
    // The game reads no joystick: SDL need not look for one each time it
    // looks at the events, which on a still screen is most of what it does.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_Init(FIRST_FRAME_SUBSYSTEMS) == 0) {
        return;
    }
    throw std::runtime_error(SDL_GetError());
}

// The subsystems no frame needs, once the first one shows: the sound server
// and the device scans would only hold up the window.
void init_rest_of_sdl() {
    // The call fails as a whole if one subsystem fails. The second try leaves out audio and
    // haptics, and its result is ignored because the game already runs with what the first frame
    // needed.
    if (SDL_InitSubSystem(SDL_INIT_EVERYTHING & ~FIRST_FRAME_SUBSYSTEMS) == 0) {
        return;
    }
    // The game makes no sound: a missing sound server must not stop it.
    SDL_InitSubSystem(SDL_INIT_EVERYTHING &
                      ~(FIRST_FRAME_SUBSYSTEMS | SDL_INIT_AUDIO | SDL_INIT_HAPTIC));
}

}  // namespace

// The order of the steps matters. SDL comes up before the screen is measured, the window before
// the surface that takes over its pixel format, and the surface before the renderer. The session
// logger comes before the answer log, which takes its folder, and the menu note comes last because
// it reads what the earlier steps reported. A failure of SDL, the window or the surface throws.
ChoiceGame::ChoiceGame(GameParams params_in, EngineOptions options_in)
    : params(std::move(params_in)), options(std::move(options_in)) {
    setup_display_environment();
    init_sdl();

    const Uint32 flags = IS_WEB_PLATFORM ? 0 : SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int window_w = SCREEN_WIDTH;
    int window_h = SCREEN_HEIGHT;
    if (!IS_WEB_PLATFORM) {
        const std::optional<Rect> usable = query_usable_area();
        // Beyond 1920 x 1080 the frame is shown scaled, as large as there.
        std::tie(window_w, window_h) =
            window_size_for(SCREEN_WIDTH, SCREEN_HEIGHT, query_desktop_size(), usable);
        // Without a known usable area x and y keep SDL's centred position, and only the size is
        // chosen.
        if (usable) {
            const Point at = window_position(*usable, window_w, window_h);
            x = at.x;
            y = at.y;
        }
    }
    window.reset(SDL_CreateWindow(params.CAPTION.c_str(), x, y, window_w, window_h, flags));
    if (!window) {
        throw std::runtime_error(SDL_GetError());
    }
    if (!IS_WEB_PLATFORM) {
        const auto [min_w, min_h] = minimum_window_size(SCREEN_WIDTH, SCREEN_HEIGHT);
        SDL_SetWindowMinimumSize(window.get(), min_w, min_h);
    }
    SDL_SetWindowTitle(window.get(), params.CAPTION.c_str());
    // The frame takes the window's own pixel format, so that _aim_screen can let it be drawn
    // straight into the window. If there is no window surface yet, XRGB8888 stands in and the
    // frame goes through the game's own buffer.
    SDL_Surface* window_surface = SDL_GetWindowSurface(window.get());
    const Uint32 format = window_surface ? window_surface->format->format
                                         : static_cast<Uint32>(SDL_PIXELFORMAT_XRGB8888);
    // Its pixels are the window's or its own, chosen before each draw.
    screen_surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(
        nullptr, SCREEN_WIDTH, SCREEN_HEIGHT, 32,
        SCREEN_WIDTH * static_cast<int>(SDL_BYTESPERPIXEL(format)), format));
    if (!screen_surface) {
        throw std::runtime_error(SDL_GetError());
    }
    screen = screen_surface.get();
    // The surface was made around a null pointer, so it needs real pixels before anything draws on
    // it.
    _aim_screen();

    clock = FrameClock{};
    language_manager = std::make_unique<LanguageManager>();
    level_manager = std::make_unique<LevelManager>();
    // The renderer is given the surface itself. Later calls of _aim_screen change only its pixels
    // and pitch and never replace the object, so the pointer stays valid.
    ui_renderer = std::make_unique<UIRenderer>(screen, *language_manager);

    run_.state = GameState::MENU;
    run_.feedback_timer = 0;
    run_.feedback_text.clear();
    run_.feedback_color = COLORS.SUCCESS;
    run_.option_rects.clear();
    run_.keyboard_focus_index = 0;
    run_.summary_lines.clear();
    run_.license_scroll_offset = 0;
    run_.total_score = 0;
    run_.total_trials = 0;
    run_.pending_advance = false;
    run_.study_phase = false;
    run_.study_screens.clear();
    run_.study_index = 0;

    session_logger = std::make_unique<SessionLogger>(
        params.SESSION_NAME, options.log_dir ? *options.log_dir : session_log_dir(),
        local_wall_clock_now, options.log_fallback_dir, PROGRAM_FOLDER);
    // Built after the session logger because it writes to the folder that logger settled on.
    answer_log = std::make_unique<AnswerLog>(params.SESSION_NAME, session_logger->log_dir,
                                             options.log_fallback_dir, PROGRAM_FOLDER);
    run_.session_active = false;
    _web_content_blocks.clear();

    // An empty data folder means there is no place to keep things: settings and resume point are
    // then neither read nor written, and the game runs on defaults.
    data_dir_ = options.player_data_dir ? *options.player_data_dir : player_data_dir();
    // Settings handed in by the caller win, and the file is then not even read.
    if (options.settings) {
        settings_ = *options.settings;
    } else if (!data_dir_.empty()) {
        const LoadedSettings loaded = load_player_settings(data_dir_ / PLAYER_SETTINGS_FILE);
        settings_ = loaded.settings;
        settings_damaged_ = loaded.damaged;
        if (loaded.damaged) {
            // The note names the copy that was put aside or, if none was made, the damaged file
            // itself.
            start_notes_.settings = loaded.kept_aside.value_or(data_dir_ / PLAYER_SETTINGS_FILE);
        }
    }
    if (!data_dir_.empty()) {
        const LoadedResumePoint loaded = load_resume_point(data_dir_ / RESUME_POINT_FILE);
        resume_ = loaded.point;
        if (loaded.damaged) {
            start_notes_.resume = loaded.kept_aside.value_or(data_dir_ / RESUME_POINT_FILE);
        }
    }
    // The family store exists only together with the settings screen. caregiver_button and
    // _family_offered test for both, so without it neither the caregiver's button nor the family
    // game shows.
    if (options.settings_screen) {
        const std::optional<fs::path> family =
            options.family_file ? options.family_file : family_facts_file();
        if (family) {
            // Facts are measured as entry measures them, with the game's fonts.
            family_store_ = std::make_unique<FamilyStore>(
                *family,
                [this](const FamilyFact& f) {
                    // Built at the first fact that is checked and kept for the later ones, so a
                    // start without family facts does not pay for it. The second set of windows is
                    // made with the extra flag set to true.
                    if (!fact_fit_) {
                        fact_fit_ = std::make_unique<FactFit>(
                            fact_fit_windows(params.OPTION_COLUMNS),
                            fact_fit_windows(params.OPTION_COLUMNS, true));
                    }
                    return fact_fit_->check(f);
                },
                is_kept_photo, is_playable_voice);
            family_store_->load();
            // What load() reported is sorted into one start note: a damaged file or a fact put
            // aside, a damaged photo, or a photo that is missing. Other notice keys leave no note
            // here.
            if (family_store_->notice_key() == std::optional<std::string>("family_file_damaged") ||
                family_store_->notice_key() ==
                    std::optional<std::string>("family_fact_set_aside")) {
                start_notes_.family = family_store_->set_aside().value_or(*family);
            } else if (family_store_->notice_key() ==
                       std::optional<std::string>("family_photo_damaged_kept")) {
                start_notes_.photo = family_store_->set_aside().value_or(*family);
            } else if (family_store_->notice_key() ==
                       std::optional<std::string>("family_photo_missing")) {
                start_notes_.photo_missing = true;
            }
        }
    }
    // Comes last because the note is chosen from both loggers' notices and from the start notes
    // gathered above.
    _refresh_menu_note();
}

// Gives the length of the feedback in frames. Slow lasts four seconds; UntilPressed gives 0, which
// starts no countdown, and _set_feedback raises feedback_waits instead. In the browser the brief
// pace is cut to at most one second.
int feedback_frames(FeedbackPace pace) {
    switch (pace) {
        case FeedbackPace::Slow:
            return 4 * FPS;
        case FeedbackPace::UntilPressed:
            return 0;
        case FeedbackPace::Brief:
            break;
    }
    return IS_WEB_PLATFORM ? std::min(FEEDBACK_DURATION, FPS) : FEEDBACK_DURATION;
}

// The new settings count at once, whether or not they can be stored. False means only that the
// write to the file failed; with no data folder, or with save off, there is nothing to fail and
// the answer is true.
bool ChoiceGame::apply_settings(const PlayerSettings& next, bool save) {
    settings_ = next;
    if (!save || data_dir_.empty()) {
        return true;
    }
    if (!save_player_settings(data_dir_ / PLAYER_SETTINGS_FILE, next)) {
        return false;
    }
    // Cleared only after a write that worked: until then the file on disk may still be the damaged
    // one.
    settings_damaged_ = false;
    return true;
}

// The level counts from 0, as in the level manager. The menu's label adds 1 for the player.
std::optional<int> ChoiceGame::resume_level() const {
    if (!resume_) {
        return std::nullopt;
    }
    return resume_->next_level;
}

// Changes the point in memory only. It neither calls the host back nor writes the file; that is
// left to _note_resume_point.
void ChoiceGame::set_resume_point(std::optional<ResumePoint> point) { resume_ = point; }

// A host that listens gets the point and keeps it itself, and the file is then not written. An
// empty point is passed on too, so that a finished game also clears what was stored.
void ChoiceGame::_note_resume_point() {
    if (on_resume_point_changed) {
        on_resume_point_changed(resume_);
    } else if (!data_dir_.empty()) {
        save_resume_point(data_dir_ / RESUME_POINT_FILE, resume_);
    }
}

// ---- Frame step ------------------------------------------------------------

void ChoiceGame::run(const StepProbe* probe) {
    bool running = true;
    while (running) {
        running = step(FrameDraw::Draw, probe);
        if (running) {
            // Events that end the wait are held here and handled first in the next step. The
            // return value tells that step whether the queue has just been read. After a quit
            // there is no further wait.
            events_just_read_ = clock.tick(FPS, &held_events_);
        }
    }
    SDL_Quit();
}

// Order within a step: events, the host's action, timers, voices, then the picture, so that the
// frame shows what this step's input did. A quit does not cut the step short; the rest still runs,
// and false is returned at the end.
bool ChoiceGame::step(FrameDraw draw_mode, const StepProbe* probe) {
    const bool keep = handle_events();
    if (probe != nullptr && probe->after_events) {
        probe->after_events();
    }
    if (frame_host_ != nullptr) {
        frame_host_->take_action(*this);
    }
    update();
    _caregiver_voice();
    _read_aloud();
    if (probe != nullptr && probe->after_update) {
        probe->after_update();
    }
    drew_last_step_ = false;
    // A skipped draw leaves presented_ alone. The next step that draws still compares with what is
    // really on the screen.
    if (draw_mode == FrameDraw::Skip) {
        return keep;
    }
    // The one place that decides whether this frame is drawn and shown: only
    // when the picture would differ from the one presented last. A still
    // screen then costs next to nothing, here and in the browser.
    view_key_into(next_key_);
    // An empty presented_ forces a draw, as at the first frame and after reopen_fonts. A host can
    // also ask for one although the key is unchanged.
    const bool owed = frame_host_ != nullptr && frame_host_->owes_frame();
    if (presented_ && *presented_ == next_key_ && !owed) {
        return keep;
    }
    if (frame_host_ != nullptr) {
        frame_host_->before_draw(*this);
    }
    draw();
    _present();
    // The old key's storage is the next step's scratch.
    if (!presented_) {
        presented_.emplace();
    }
    // The two keys trade places: the one just shown becomes the key to compare with, and the older
    // one is overwritten by the next step without new memory.
    std::swap(*presented_, next_key_);
    // Done once, after the first picture is up, so that the slower subsystems do not delay it.
    if (++frames_presented_ == 1) {
        init_rest_of_sdl();
    }
    drew_last_step_ = true;
    if (frame_host_ != nullptr) {
        frame_host_->after_draw(*this);
    }
    if (probe != nullptr && probe->after_present) {
        probe->after_present();
    }
    return keep;
}

// True when the loop may sleep. A running feedback timer forbids it because the timer counts down
// only in update().
bool ChoiceGame::idle() const {
    // Drawn frames come in runs (a screen's first frame, the focus moved):
    // the step after one looks again before the loop may sleep.
    return !drew_last_step_ && run_.feedback_timer == 0 && presented_.has_value() &&
           (frame_host_ == nullptr || !frame_host_->busy());
}

// Adds the frames that passed while the loop slept, so that spans measured with frame_count, such
// as the press guard, the response time and the family schedule, keep to real time. The feedback
// timer needs no such care, since idle() is false while it runs.
void ChoiceGame::add_slept_frames(long long frames) {
    if (frames > 0) {
        run_.frame_count += frames;
    }
}

void ChoiceGame::reopen_fonts() {
    ui_renderer->reopen_fonts();
    // Dropped along with the renderer's fonts, so that no font from before the reopening is kept
    // here.
    study_line_font_.reset();
    // Nothing of the key names the font: the next frame is drawn whatever it holds.
    presented_.reset();
}

ViewKey ChoiceGame::view_key() const {
    ViewKey k;
    view_key_into(k);
    return k;
}

void ChoiceGame::view_key_into(ViewKey& k) const {
    // Every field is written in every state: `k` may hold the key of another
    // screen. Assigning over its strings and lists reuses their storage, so
    // a still screen copies a few bytes and allocates nothing.
    static const std::string none;
    static const std::vector<std::string> no_lines;
    const bool play = run_.state == GameState::PLAYING || run_.state == GameState::FEEDBACK;
    // Level details are asked for only in play and feedback. Elsewhere a default value fills the
    // fields, so a change behind the menu causes no redraw.
    const LevelInfo info = play ? level_manager->get_level_info() : LevelInfo{};
    const bool study_active = play && level_study_active();
    // Points into run_.study_screens and is good only within this call. level_study_active has
    // already checked that the index is in range.
    const StudyScreen* study =
        study_active ? &run_.study_screens[static_cast<size_t>(run_.study_index)] : nullptr;
    // While study screens are up the waiting trial stays out of the key, and its fields are
    // written as empty.
    const Trial* trial = play && !study_active && level_manager->current_trial
                             ? &*level_manager->current_trial
                             : nullptr;
    // The same condition as in draw(). The two must change together, or a toast could appear or
    // vanish without a redraw.
    const bool toast = play && (run_.feedback_timer > 0 || run_.feedback_waits);

    k.state = run_.state;
    // Play screen.
    k.level = info.level;
    k.question = info.question;
    k.total_questions = info.total_questions;
    k.level_score = info.score;
    k.study_active = study_active;
    k.study_index = study ? run_.study_index : 0;
    k.study_title = study ? study->title : none;
    k.study_lines = study ? study->lines : no_lines;
    k.study_image = study ? study->image : none;
    k.study_phase = play && run_.study_phase;
    k.has_trial = trial != nullptr;
    k.prompt = trial ? trial->prompt : none;
    k.image = trial ? trial->image : none;
    k.study_text = trial ? trial->study_text : none;
    k.options = trial ? trial->options : no_lines;
    k.option_images = trial ? trial->option_images : no_lines;
    k.board = play ? run_.board_rect : Rect{};
    k.prompt_rect = play ? run_.prompt_rect : Rect{};
    if (play) {
        k.option_rects = run_.option_rects;
    } else {
        k.option_rects.clear();
    }
    k.focus = play ? run_.keyboard_focus_index : 0;
    k.marked_option = play ? run_.marked_option : -1;
    k.toast_waits = toast && run_.feedback_waits;
    k.toast = toast;
    k.toast_text = toast ? run_.feedback_text : none;
    k.toast_color = toast ? run_.feedback_color : Color{};
    // Overlays and the guide.
    const bool closing = run_.state == GameState::GAME_COMPLETE && family_game_;
    // The closing lines belong to a family game; the built-in game's last screen shows the totals
    // instead. This follows the choice made in draw().
    k.summary_lines =
        run_.state == GameState::LEVEL_COMPLETE || closing ? run_.summary_lines : no_lines;
    k.total_score = run_.state == GameState::GAME_COMPLETE ? run_.total_score : 0;
    k.total_trials = run_.state == GameState::GAME_COMPLETE ? run_.total_trials : 0;
    k.scroll = run_.state == GameState::LICENSE ? run_.license_scroll_offset : 0;
    const bool menu = run_.state == GameState::MENU;
    // -1 stands for no point to go on from, since levels count from 0.
    k.resume_level = menu ? resume_level().value_or(-1) : -1;
    k.family_offered = menu && _family_offered();
    k.menu_note = menu ? ui_renderer->menu_note : none;
    const OverMenuScreen* top = _top_screen();
    // The serial tells one opened screen from another even when both are of the same kind, and the
    // revision tells changes within one screen. 0 stands for no screen.
    k.screen = top ? screens_.back().serial : 0;
    k.screen_revision = top ? top->revision() : 0;
    // The window.
    k.window_w = 0;
    k.window_h = 0;
    if (window) {
        SDL_GetWindowSize(window.get(), &k.window_w, &k.window_h);
    }
    // Raised by handle_event when the window was shown, resized or uncovered. Since it is part of
    // the key, one such event is enough for a redraw, although nothing in the game changed.
    k.window_events = window_events_;
}

bool ChoiceGame::handle_events() {
    // Events the loop took while it waited come first, in arrival order.
    std::vector<SDL_Event> held;
    // The member is emptied before the events are handled. A quit among them drops the rest, and
    // the clock starts its next wait with an empty list.
    held.swap(held_events_);
    for (const SDL_Event& e : held) {
        if (!handle_event(e)) {
            return false;
        }
    }
    // Right after a wait that found nothing, SDL has just read the window
    // system: the queue is taken as it is, and anything newer is read (and
    // brings the next step forward) by the next wait. Otherwise one pump,
    // then the queue: SDL_PollEvent would also push and take back a
    // sentinel event each frame, most of what SDL costs a still screen.
    if (!std::exchange(events_just_read_, false)) {
        SDL_PumpEvents();
    }
    SDL_Event event;
    // A result of 0 means the queue is empty and a negative one means an error; both end the loop.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (!handle_event(event)) {
            // Events behind the quit in this frame are dropped.
            return false;
        }
    }
    // The terminal closed or the session is being ended: as if the window closed.
    if (exit_signal_received()) {
        _dispatch({Input::Exit});
        return false;
    }
    return true;
}

// Turns one SDL event into at most a few calls of _dispatch and returns false only for a quit.
// With a screen over the menu, keys and typing go to it untouched, held-key repeats included, so
// that a held backspace can work there. F11 is left out of this, so full screen can be switched
// everywhere.
bool ChoiceGame::handle_event(const SDL_Event& event) {
    if (is_test_fault(event)) {
        throw std::runtime_error("test fault");
    }
    // The screen over the menu takes the keys and the typing while it is up.
    const bool screen_event =
        event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING;
    if (screen_event && _top_screen() != nullptr &&
        !(event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11)) {
        InputEvent in{Input::ScreenEvent};
        in.raw = &event;
        _dispatch(in);
        return true;
    }
    switch (event.type) {
        case SDL_QUIT:
            _dispatch({Input::Exit});
            return false;
        case SDL_KEYDOWN: {
            // A held key repeats; only a new press counts.
            if (event.key.repeat != 0) {
                break;
            }
            const SDL_Keycode key = event.key.keysym.sym;
            switch (key) {
                case SDLK_ESCAPE:
                    _dispatch({Input::Escape, key});
                    break;
                case SDLK_i:
                    _dispatch({Input::Info, key});
                    break;
                case SDLK_LEFT:
                case SDLK_RIGHT:
                case SDLK_UP:
                case SDLK_DOWN:
                    _dispatch({Input::Arrow, key});
                    break;
                case SDLK_PAGEUP:
                case SDLK_PAGEDOWN:
                case SDLK_HOME:
                case SDLK_END:
                    _dispatch({Input::GuideKey, key});
                    break;
                case SDLK_SPACE:
                case SDLK_RETURN:
                    _dispatch({Input::Confirm, key});
                    break;
                case SDLK_c:
                    _dispatch({Input::Continue, key});
                    break;
                case SDLK_s:
                    _dispatch({Input::Settings, key});
                    break;
                case SDLK_f:
                    _dispatch({Input::Family, key});
                    break;
                case SDLK_g:
                    _dispatch({Input::Caregiver, key});
                    break;
                case SDLK_r:
                    _dispatch({Input::Repeat, key});
                    break;
                case SDLK_F11:
                    // The window, not the game: the same picture, larger.
                    _toggle_fullscreen();
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A touch arrives as a finger event too; count it once.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            // Maps the window position into frame coordinates with the present viewport, so hits
            // stay right when the frame is shown scaled. Without a position the event is ignored.
            if (auto pos = get_touch_pos(event, screen, viewport())) {
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    _pointer_down(*pos);
                } else {
                    _pointer_up(*pos);
                }
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            if (auto pos = get_touch_pos(event, screen, viewport())) {
                if (event.type == SDL_FINGERDOWN) {
                    _pointer_down(*pos);
                } else {
                    _pointer_up(*pos);
                }
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    // The system may have lost the picture or shows it anew.
                    ++window_events_;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEWHEEL: {
            int y = event.wheel.y;
            // A flipped wheel reports the opposite sign. INT_MIN has no positive counterpart in an
            // int, so it becomes INT_MAX instead of overflowing.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                y = y == INT_MIN ? INT_MAX : -y;
            }
            _dispatch({Input::Wheel, SDLK_UNKNOWN, {}, y});
            break;
        }
        default:
            break;
    }
    return true;
}

// A whole press at one point. The guard is tested and the screen remembered in the first call, and
// the second one delivers the press.
void ChoiceGame::_pointer_pressed(Point pointer_pos) {
    _pointer_down(pointer_pos);
    _pointer_up(pointer_pos);
}

void ChoiceGame::_pointer_down(Point pointer_pos) {
    // The guard is decided now: a press begun too soon stays void when it ends.
    held_press_ = HeldPress{pointer_pos, presses_guarded(), shown_since_};
    // Only a screen over the menu is told of the finger or button going down. The other states act
    // when it is let go.
    if (_top_screen() != nullptr) {
        _dispatch({Input::PointerDown, SDLK_UNKNOWN, pointer_pos});
    }
}

void ChoiceGame::_pointer_up(Point pointer_pos) {
    // The held press is taken out whatever follows, so a release without a press before it, or a
    // second release, does nothing.
    const std::optional<HeldPress> held = std::exchange(held_press_, std::nullopt);
    // A press begun on another screen was not meant for this one.
    if (!held || held->screen_since != shown_since_) {
        return;
    }
    InputEvent in{Input::Pointer, SDLK_UNKNOWN, pointer_pos};
    in.down_pos = held->pos;
    in.guarded_at_down = held->guarded;
    _dispatch(in);
}

// Turns a page button's name into an input and tells the page whether the game acted on it. The
// answer is false for an unknown name and for an action that the current screen does not take.
bool ChoiceGame::page_action(const std::string& action) {
    if (action == "start") {
        return _dispatch({Input::PageStart});
    }
    if (action == "next") {
        return _dispatch({Input::PageNext});
    }
    if (action == "menu") {
        return _dispatch({Input::PageMenu});
    }
    if (action == "continue") {
        return _dispatch({Input::Continue});
    }
    return false;
}

// Tells whether a session was open before the stop. The value is read first because the dispatch
// closes the session.
bool ChoiceGame::host_stop() {
    const bool running = run_.session_active;
    _dispatch({Input::HostStop});
    return running;
}

bool ChoiceGame::start_family_game(std::vector<FactEntry> facts) {
    if (facts.empty()) {
        return false;
    }
    // The facts wait in the member while the input passes through _dispatch, and
    // _start_family_game reads them there. They are cleared afterwards, taken or not. The start is
    // taken only on the menu with no screen over it; otherwise the result is false.
    family_facts_ = std::move(facts);
    const bool taken = _dispatch({Input::FamilyStart});
    family_facts_.clear();
    return taken;
}

// Needs family_facts_ to be filled by the caller. The level manager and the schedule are both
// built from it here, so it may be cleared once this returns.
void ChoiceGame::_start_family_game() {
    level_manager = std::make_unique<LevelManager>(family_facts_, FILLERS, random_engine());
    family_game_ = true;
    // Her recordings, for the session's screens.
    voice_player_.stop();
    screen_voice_ = nullptr;
    voice_seen_ = {};
    voiced_facts_.clear();
    // Only facts with at least one recording are kept for the voice, so a fact without any never
    // has to be looked at there.
    for (const FactEntry& fact : family_facts_) {
        if (!fact.voice_fact.empty() || !fact.voice_question.empty()) voiced_facts_.push_back(fact);
    }
    run_.total_score = 0;
    run_.total_trials = 0;
    // The schedule, not the levels, says what comes next: one session of
    // the facts in training, timed in frames from here.
    TrainingStore& training = _training();
    training.load();
    schedule_ = std::make_unique<FamilySchedule>(family_facts_, training.record(), _records_today(),
                                                 run_.frame_count, FILLERS.size(), random_engine());
    // The session is opened before the first question, so that the first answer already has a
    // session to be recorded in.
    _ensure_session_started();
    _family_step();
}

std::optional<fs::path> ChoiceGame::training_file() const {
    const std::optional<fs::path> facts =
        options.family_file ? options.family_file : family_facts_file();
    if (!facts) {
        return std::nullopt;
    }
    return training_file_for(*facts);
}

// Made at first use and then shared by later family games of this run. training_file() gives the
// path beside the family's facts, or none.
TrainingStore& ChoiceGame::_training() {
    if (!training_) {
        // Without a place for it the training lives for this run only.
        training_ = std::make_unique<TrainingStore>(training_file().value_or(fs::path()));
    }
    return *training_;
}

void ChoiceGame::_family_step() {
    // The step is kept in the member because _handle_choice and _record_answer need its kind and
    // interval when the answer comes, some frames later.
    family_step_ = schedule_->next(run_.frame_count);
    if (family_step_.end) {
        _end_family_session();
        return;
    }
    // The kind decides what the index means: a place in the schedule's own facts, or a place in
    // FILLERS. Using it on the other table would ask the wrong question.
    const bool fact = family_step_.kind != AskingKind::Filler;
    run_.study_screens.clear();
    if (fact) {
        const FactEntry& entry = schedule_->facts()[family_step_.index];
        Trial trial(entry.question, entry.answer, _build_options(entry.answer, entry.wrong), true);
        trial.photo = entry.photo;
        level_manager->push_trial(std::move(trial));
        // Showing the fact counts as meeting it, so the fillers are counted anew from here, and a
        // study screen goes before the question.
        if (family_step_.study) {
            run_.study_screens.push_back(study_screen_for(entry));
            run_.fillers_since_asked = 0;
        }
    } else {
        const FillerEntry& filler = FILLERS[family_step_.index];
        level_manager->push_trial(Trial(filler.question, filler.answer,
                                        _build_options(filler.answer, filler.wrong), false));
    }
    run_.study_index = 0;
    // Runs after the trial is pushed and the study screens are set, because it lays out the
    // options of the current trial and switches to play.
    _prepare_trial();
}

bool ChoiceGame::_family_top_bar() const {
    return drawing_preview_ ||
           (family_game_ && schedule_ &&
            (run_.state == GameState::PLAYING || run_.state == GameState::FEEDBACK));
}

// Used when the schedule has nothing more to ask. The closing line and the state are set before
// the session is closed as completed.
void ChoiceGame::_end_family_session() {
    run_.summary_lines = {language_manager->get_text("family_closing")};
    run_.state = GameState::GAME_COMPLETE;
    _finish_session(SessionStatus::Completed);
}

// Gives the level manager back to the built-in facts and drops the schedule. It does nothing if no
// family game was played, so starts and continues can call it freely.
void ChoiceGame::_use_built_in_facts() {
    if (family_game_) {
        level_manager = std::make_unique<LevelManager>();
        family_game_ = false;
        schedule_.reset();
        voiced_facts_.clear();
    }
}

// Closes the open session as stopped and leaves the screen as it is. Without a session nothing
// happens.
void ChoiceGame::end_session() { _dispatch({Input::Exit}); }

// True for the first PRESS_GUARD_FRAMES frames of a new screen. If it appeared at frame 100 and
// the guard were 30 frames, presses up to frame 129 would be void and frame 130 would be the first
// to count.
bool ChoiceGame::presses_guarded() const {
    return run_.frame_count - shown_since_ < PRESS_GUARD_FRAMES;
}

void ChoiceGame::_note_screen() {
    const OverMenuScreen* top = _top_screen();
    // These values decide what counts as a new screen. A new trial, the step from study to
    // question and a screen opened over the menu each restart the guard. guard_id() lets such a
    // screen do the same when its own contents change.
    const ScreenKey now{run_.state,
                        level_study_active(),
                        run_.study_phase,
                        top ? screens_.back().serial : 0,
                        top ? top->guard_id() : 0,
                        level_manager->current_level,
                        level_manager->current_trial_index};
    if (!(now == shown_screen_)) {
        shown_screen_ = now;
        shown_since_ = run_.frame_count;
    }
}

// Leaves a level for the menu. The session is closed as stopped and the toast and the marked
// answer are cleared. The resume point is not touched, so the player can still go on from the last
// finished level.
void ChoiceGame::_leave_play() {
    _finish_session(SessionStatus::Stopped);
    run_.feedback_timer = 0;
    run_.feedback_waits = false;
    run_.marked_option = -1;
    run_.feedback_text.clear();
    run_.state = GameState::MENU;
}

void ChoiceGame::_page_reset_run() {
    // The stopped run stays to go on from until this one finishes a level
    // of its own: a start pressed in haste loses nothing.
    _use_built_in_facts();
    run_.total_score = 0;
    run_.total_trials = 0;
    run_.license_scroll_offset = 0;
    run_.summary_lines.clear();
    run_.feedback_text.clear();
    run_.feedback_timer = 0;
}

void ChoiceGame::_page_go_menu() {
    // The menu holds no session and a completed game has already closed its own. Elsewhere one may
    // be open and is closed as stopped.
    if (run_.state != GameState::MENU && run_.state != GameState::GAME_COMPLETE) {
        try {
            _finish_session(SessionStatus::Stopped);
        } catch (...) {
            // The page's way out still leads to the menu.
        }
    }
    run_.license_scroll_offset = 0;
    run_.feedback_text.clear();
    run_.feedback_timer = 0;
    run_.feedback_waits = false;
    run_.summary_lines.clear();
    run_.state = GameState::MENU;
}

// The page's way to the next level. A failure to tell whether this is the last level counts as no,
// and a failure to close the session still leaves the completion screen up.
void ChoiceGame::_page_advance_level() {
    bool last = false;
    try {
        last = level_manager->is_last_level();
    } catch (...) {
        last = false;
    }
    if (last) {
        run_.state = GameState::GAME_COMPLETE;
        try {
            _finish_session(SessionStatus::Completed);
        } catch (...) {
        }
        return;
    }
    level_manager->next_level();
    start_level(level_manager->current_level);
}

int ChoiceGame::license_max_scroll() const { return ui_renderer->license_max_scroll(); }

// The sum is made in long long, so a jump of INT_MAX lines cannot overflow. The clamp then turns
// Home into 0 and End into the last line that can be scrolled to.
void ChoiceGame::_scroll_license(long long lines) {
    const long long next = static_cast<long long>(run_.license_scroll_offset) + lines;
    run_.license_scroll_offset =
        static_cast<int>(std::clamp<long long>(next, 0, license_max_scroll()));
}

void ChoiceGame::_toggle_fullscreen() {
    if (IS_WEB_PLATFORM || !window) {
        return;
    }
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of plain full screen as well, so the test is
    // true for either kind and both lead back to a window.
    const bool full = (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The one place where an input meets the current state. The result tells page callers whether
// their action was carried out; key and pointer handlers ignore it. Anything that replaces the
// screen should go through here, because _note_screen runs at the end and restarts the press
// guard.
bool ChoiceGame::_dispatch(const InputEvent& in) {
    const Input input = in.input;
    if (input == Input::Exit) {
        // The program ends on whatever screen is up; only the session is closed.
        _finish_session(SessionStatus::Stopped);
        return false;
    }
    // A press this soon after a new screen was meant for the one before; a
    // pointer's press counts from when it went down.
    const bool press = (input == Input::Confirm && !presses_guarded()) ||
                       (input == Input::Pointer && !in.guarded_at_down);
    // Page buttons are guarded like keys. Their press has no down and up of its own, so the guard
    // is tested now.
    const bool page_press =
        (input == Input::PageStart || input == Input::PageNext) && !presses_guarded();
    bool taken = false;
    switch (run_.state) {
        case GameState::MENU:
            // A screen over the menu takes the input whole, so no key or press reaches the menu's
            // own buttons behind it.
            if (OverMenuScreen* top = _top_screen()) {
                _screen_input(*top, in, press);
                break;
            }
            // Keys that open something act at once. Those that start or continue a game wait for
            // the guard, so that a key meant for the last screen cannot begin one.
            if (input == Input::Info) {
                run_.state = GameState::LICENSE;
            } else if (input == Input::Settings && options.settings_screen) {
                _open_settings();
            } else if (input == Input::Caregiver && caregiver_button()) {
                _open_caregiver();
            } else if (input == Input::Family && !presses_guarded() && _family_offered()) {
                _start_stored_family_game();
            } else if (input == Input::Continue && !presses_guarded() && resume_) {
                _continue_run();
                taken = true;
            } else if (press && input == Input::Pointer) {
                // The menu's buttons take their own presses; elsewhere a press starts.
                const std::vector<Rect> buttons = menu_buttons();
                // Comes from the same list as the labels behind menu_buttons(), in the same order,
                // so the index of a hit button also finds its kind. Both must keep that order.
                const std::vector<MenuButton> kinds = _menu_button_kinds();
                const std::optional<Rect> caregiver = caregiver_button();
                int hit = -1;
                for (size_t i = 0; i < buttons.size(); ++i) {
                    // A button counts only when the press began and ended on it.
                    if (buttons[i].contains(in.pos) && buttons[i].contains(in.down_pos)) {
                        hit = static_cast<int>(i);
                    }
                }
                if (caregiver && caregiver->contains(in.pos) && caregiver->contains(in.down_pos)) {
                    _open_caregiver();
                } else if (hit < 0) {
                    _start_chosen_game();
                } else if (kinds[static_cast<size_t>(hit)] == MenuButton::Continue) {
                    _continue_run();
                } else if (kinds[static_cast<size_t>(hit)] == MenuButton::Family) {
                    _start_stored_family_game();
                } else {
                    _open_settings();
                }
            } else if (press) {
                _start_chosen_game();
            } else if (page_press && input == Input::PageStart) {
                _page_reset_run();
                start_level(0);
                taken = true;
            } else if (input == Input::FamilyStart) {
                // Not guarded, since it is called from code and not by a finger. family_facts_ has
                // been filled by start_family_game.
                _start_family_game();
                taken = true;
            }
            break;
        case GameState::PLAYING:
            if (input == Input::Escape || input == Input::HostStop) {
                _leave_play();
            } else if (input == Input::Repeat) {
                // The key repeats a recording only in a family game and is swallowed otherwise.
                if (family_game_) _repeat_voice();
            } else if (const std::optional<Rect> repeat = _repeat_button();
                       repeat && press && input == Input::Pointer && repeat->contains(in.pos) &&
                       repeat->contains(in.down_pos)) {
                // The button's press, not the study screen's "press anywhere".
                _repeat_voice();
            } else if (level_study_active()) {
                // The branches follow the order in which the player meets things: the study
                // screens, then the trial's own study text, then the options. While one is up,
                // arrows do nothing and a press cannot reach an answer.
                if (press) {
                    _advance_study();
                }
            } else if (run_.study_phase) {
                if (press) {
                    run_.study_phase = false;
                }
            } else if (input == Input::Arrow) {
                // The focus moves by where the option boxes stand, so the arrows follow the layout
                // and not the order of the list.
                run_.keyboard_focus_index =
                    move_rect_focus(run_.option_rects, run_.keyboard_focus_index, in.key);
            } else if (press && input == Input::Confirm) {
                _handle_choice(run_.keyboard_focus_index);
            } else if (press && input == Input::Pointer) {
                // Down and up on the same option answer it; sliding off lets go.
                const auto hit = [this](Point p) {
                    for (size_t i = 0; i < run_.option_rects.size(); ++i) {
                        if (run_.option_rects[i].contains(p)) {
                            return static_cast<int>(i);
                        }
                    }
                    return -1;
                };
                const int index = hit(in.pos);
                // The test for 0 or more matters: two misses both give -1 and would otherwise
                // count as the same option.
                if (index >= 0 && index == hit(in.down_pos)) {
                    _handle_choice(index);
                }
            }
            break;
        case GameState::FEEDBACK:
            // Input waits until the feedback is over; Escape still leaves.
            if (input == Input::Escape || input == Input::HostStop) {
                _leave_play();
            } else if (input == Input::TimerExpiry) {
                // Sent by update() in the frame in which the countdown reaches 0.
                _advance_after_feedback();
            } else if (run_.feedback_waits && (press || (page_press && input == Input::PageNext))) {
                // The toast that waits goes on with a press or the page's "다음".
                run_.feedback_waits = false;
                _advance_after_feedback();
                // Only the page waits for an answer to its action. The same step made by a key or
                // pointer reports nothing.
                taken = input == Input::PageNext;
            }
            break;
        case GameState::LEVEL_COMPLETE:
            if (press) {
                // The next level goes on within the same session, with the running totals kept.
                _go_next_level();
            } else if (page_press && input == Input::PageNext) {
                _page_advance_level();
                taken = true;
            } else if (input == Input::PageMenu || input == Input::HostStop) {
                _page_go_menu();
                taken = true;
            }
            break;
        case GameState::GAME_COMPLETE:
            if (press) {
                // The session was closed when this state was entered, so nothing needs to be
                // finished here.
                run_.state = GameState::MENU;
            } else if (input == Input::PageMenu) {
                _page_go_menu();
                taken = true;
            }
            break;
        case GameState::LICENSE:
            if (input == Input::Escape || (input == Input::Pointer && press)) {
                run_.state = GameState::MENU;
            } else if (input == Input::PageMenu) {
                _page_go_menu();
                taken = true;
            } else if (input == Input::Wheel) {
                // A positive wheel value means turning up, which must lower the offset, hence the
                // sign.
                _scroll_license(-static_cast<long long>(in.wheel_y));
            } else if (input == Input::Arrow && (in.key == SDLK_UP || in.key == SDLK_DOWN)) {
                _scroll_license(in.key == SDLK_UP ? -1 : 1);
            } else if (input == Input::GuideKey) {
                // One line of the old page stays in view: with 20 visible lines a page moves 19.
                // The lower bound of 1 keeps the key working when only one line or none fits.
                const long long page = std::max(1, ui_renderer->license_visible_lines() - 1);
                switch (in.key) {
                    case SDLK_PAGEUP:
                        _scroll_license(-page);
                        break;
                    case SDLK_PAGEDOWN:
                        _scroll_license(page);
                        break;
                    case SDLK_HOME:
                        _scroll_license(-static_cast<long long>(INT_MAX));
                        break;
                    default:
                        // GuideKey is sent for four keys only, so what is left here is End.
                        _scroll_license(INT_MAX);
                        break;
                }
            }
            break;
    }
    if (input == Input::HostStop) {
        // No screen outside a level holds a session, but none may outlive the page.
        _finish_session(SessionStatus::Stopped);
    }
    // Runs after the state has settled, so each input compares the screen once with the one before
    // it.
    _note_screen();
    return taken;
}

// ---- Screens over the menu -------------------------------------------------

const OverMenuScreen* ChoiceGame::_top_screen() const {
    // They stand over the menu only; no other state has one.
    if (run_.state != GameState::MENU || screens_.empty()) {
        return nullptr;
    }
    // The screen belongs to screens_. The pointer is good only until that entry is popped.
    return screens_.back().screen.get();
}

// Shares the rule of the const version. Casting the const away is allowed because this object
// itself is not const.
OverMenuScreen* ChoiceGame::_top_screen() {
    return const_cast<OverMenuScreen*>(std::as_const(*this)._top_screen());
}

void ChoiceGame::_push_screen(std::unique_ptr<OverMenuScreen> screen) {
    // Null is ignored, so the caller need not check. The counter only grows, so a screen opened
    // again gets a new serial and is seen as new by the view key and the guard.
    if (screen) {
        screens_.push_back({std::move(screen), ++screens_opened_});
    }
}

void ChoiceGame::_screen_input(OverMenuScreen& top, const InputEvent& in, bool press) {
    ScreenOutcome outcome;
    if (in.input == Input::ScreenEvent && in.raw != nullptr) {
        // Keys come with the guard's state and the screen decides what it means for each key.
        // Typed text is passed on without it.
        outcome = in.raw->type == SDL_KEYDOWN ? top.key(in.raw->key, presses_guarded())
                                              : top.text(*in.raw);
    } else if (in.input == Input::PointerDown) {
        outcome = top.press(in.pos);
    } else if (in.input == Input::Pointer) {
        outcome = top.release(in.pos, in.down_pos, press);
    } else if (in.input == Input::Wheel) {
        outcome = top.wheel(in.wheel_y);
    }
    switch (outcome.kind) {
        case ScreenOutcome::Kind::Close:
            // This destroys the screen that top refers to, so the function must return at once and
            // not touch it again.
            screens_.pop_back();
            return;
        case ScreenOutcome::Kind::Open:
            _push_screen(std::move(outcome.next));
            return;
        case ScreenOutcome::Kind::Stay:
            break;
    }
    // The input method's candidates beside the field being typed in.
    if (const std::optional<Rect> field = top.typing_rect()) {
        // Turns the field's place from frame into window units. With a frame 1,000 wide shown 500
        // wide the scale is 0.5, and a field at x 200 lies 100 to the right of the shown frame's
        // left edge. A frame width of 0 gives scale 1 instead of a division by zero.
        const FrameViewport v = viewport();
        const double scale =
            v.frame_w > 0 ? static_cast<double>(v.frame.w) / static_cast<double>(v.frame_w) : 1.0;
        SDL_Rect at{v.frame.x + static_cast<int>(field->x * scale),
                    v.frame.y + static_cast<int>(field->y * scale),
                    static_cast<int>(field->w * scale), static_cast<int>(field->h * scale)};
        SDL_SetTextInputRect(&at);
    }
}

// Sets which buttons the menu has and in which order. Labels, rectangles and the handling of
// presses all rely on this list.
std::vector<ChoiceGame::MenuButton> ChoiceGame::_menu_button_kinds() const {
    std::vector<MenuButton> kinds;
    if (resume_) {
        kinds.push_back(MenuButton::Continue);
    }
    if (_family_offered()) {
        kinds.push_back(MenuButton::Family);
    }
    kinds.push_back(MenuButton::Settings);
    return kinds;
}

std::vector<std::string> ChoiceGame::menu_button_labels() const {
    const LanguageManager& lang = *language_manager;
    std::vector<std::string> labels;
    for (const MenuButton kind : _menu_button_kinds()) {
        switch (kind) {
            case MenuButton::Continue: {
                std::string label = lang.get_text("continue_from");
                // 7 is the length of the placeholder. A stored level of 2 is shown as 3. resume_
                // holds a value here because this kind is listed only when it does.
                if (const size_t at = label.find("{level}"); at != std::string::npos) {
                    label.replace(at, 7, std::to_string(resume_->next_level + 1));
                }
                labels.push_back(label);
                break;
            }
            case MenuButton::Family:
                labels.push_back(lang.get_text("family_game_button"));
                break;
            case MenuButton::Settings:
                labels.push_back(lang.get_text("settings_button"));
                break;
        }
    }
    return labels;
}

std::optional<Rect> ChoiceGame::caregiver_button() const {
    if (!options.settings_screen || !family_store_) {
        return std::nullopt;
    }
    return ui_renderer->caregiver_button(language_manager->get_text("caregiver_button"));
}

bool ChoiceGame::_family_offered() const {
    return options.settings_screen && family_store_ && !family_store_->record().facts.empty();
}

bool ChoiceGame::_family_first() const {
    return _family_offered() && family_store_->record().family_first;
}

// Shared by a press beside the buttons and by the confirm key, so both start the same game.
void ChoiceGame::_start_chosen_game() {
    // The caregiver's choice; without one, the menu's own new game.
    if (_family_first()) {
        _start_stored_family_game();
    } else {
        _start_new_game();
    }
}

void ChoiceGame::_start_stored_family_game() {
    // The table is built from the store at each start, so facts changed since the last game are
    // used.
    family_facts_ = to_fact_table(family_store_->record().facts);
    _start_family_game();
    family_facts_.clear();
}

std::vector<Rect> ChoiceGame::menu_buttons() const {
    if (!options.settings_screen) {
        return {};
    }
    return ui_renderer->menu_buttons(menu_button_labels());
}

void ChoiceGame::update() {
    // The expiry is sent only on the step from 1 to 0, so once for each countdown. A timer that
    // starts at 0, as with feedback that waits for a press, never sends it.
    if (run_.feedback_timer > 0) {
        --run_.feedback_timer;
        if (run_.feedback_timer == 0) {
            _dispatch({Input::TimerExpiry});
        }
    }
    ++run_.frame_count;
    pin_tries_.tick(1);
}

void ChoiceGame::draw() {
    // The window's surface can be made anew, for instance by a resize, so the target is looked up
    // before each draw and not remembered.
    _aim_screen();
    _reset_web_content_blocks();
    ui_renderer->clear();
    switch (run_.state) {
        case GameState::MENU: {
            if (OverMenuScreen* top = _top_screen()) {
                top->draw(screen);
                break;
            }
            // Another way to start: the hint line names every way.
            const bool family = _family_offered();
            // The narrower cases come first, since the later conditions would also match them.
            // With a resume point and family facts that do not go first, the result is
            // menu_keys_both; with neither, the renderer gets no text of its own to use.
            const char* keys = _family_first() && resume_ ? "menu_keys_family_first_resume"
                               : _family_first()          ? "menu_keys_family_first"
                               : resume_ && family        ? "menu_keys_both"
                               : family                   ? "menu_keys_family"
                               : resume_                  ? "menu_keys"
                                                          : nullptr;
            ui_renderer->draw_menu(keys ? std::optional(language_manager->get_text(keys))
                                        : std::nullopt);
            ui_renderer->draw_menu_buttons(menu_button_labels());
            if (caregiver_button()) {
                ui_renderer->draw_caregiver_button(language_manager->get_text("caregiver_button"));
            }
            break;
        }
        case GameState::PLAYING:
        case GameState::FEEDBACK:
            _draw_gameplay();
            if (run_.feedback_timer > 0 || run_.feedback_waits) {
                ui_renderer->draw_feedback(run_.feedback_text, run_.feedback_color, _toast_room());
            }
            break;
        case GameState::LEVEL_COMPLETE:
            ui_renderer->draw_level_complete(run_.summary_lines, false);
            break;
        case GameState::GAME_COMPLETE:
            if (family_game_) {
                ui_renderer->draw_game_complete(run_.summary_lines);
                break;
            }
            ui_renderer->draw_game_complete({"전체 점수 " + std::to_string(run_.total_score) +
                                             " / " + std::to_string(run_.total_trials)});
            break;
        case GameState::LICENSE:
            ui_renderer->draw_license(run_.license_scroll_offset);
            break;
    }
}

FrameViewport ChoiceGame::viewport() const {
    // Measured in the window's units, which pointer positions use as well. Without a window the
    // frame's own size is taken.
    int w = screen->w;
    int h = screen->h;
    if (window) {
        SDL_GetWindowSize(window.get(), &w, &h);
    }
    return fit_frame(screen->w, screen->h, w, h);
}

void ChoiceGame::_aim_screen() {
    // Chooses where the frame is drawn. With equal size and format its pixels are the window's own
    // and nothing needs copying. Otherwise it uses own_pixels_, and _present carries the frame
    // over.
    SDL_Surface* target = window ? SDL_GetWindowSurface(window.get()) : nullptr;
    if (target != nullptr && target->w == screen->w && target->h == screen->h &&
        target->format->format == screen->format->format) {
        // No copy of the frame to make and show, which at the start is most
        // of what the first frame costs beyond a bare window's.
        screen->pixels = target->pixels;
        screen->pitch = target->pitch;
        return;
    }
    const int pitch = screen->w * screen->format->BytesPerPixel;
    // Allocated when first needed and then kept. The frame's size and format do not change after
    // construction, so the buffer always fits.
    if (own_pixels_.empty()) {
        own_pixels_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(screen->h),
                           0);
    }
    screen->pixels = own_pixels_.data();
    screen->pitch = pitch;
}

void ChoiceGame::_present() {
    SDL_Surface* target = SDL_GetWindowSurface(window.get());
    if (target == nullptr) {
        return;
    }
    if (screen->pixels != target->pixels && screen->pixels != own_pixels_.data()) {
        // The window's pixels were made anew after the frame was drawn into
        // the old ones: it is drawn again where it now goes.
        draw();
        target = SDL_GetWindowSurface(window.get());
        if (target == nullptr) {
            return;
        }
    }
    // Three ways to show the frame: nothing to copy when it was drawn in the window, a plain copy
    // when only the format differs or the own buffer was used at full size, and scaling for any
    // other size.
    if (screen->pixels == target->pixels) {
        // Drawn in place.
    } else if (target->w == screen->w && target->h == screen->h) {
        SDL_BlitSurface(screen, nullptr, target, nullptr);
    } else {
        // A resized, maximised or full-screen window shows the whole frame
        // larger, the aspect kept; the bands take the background colour.
        const FrameViewport v = fit_frame(screen->w, screen->h, target->w, target->h);
        // The whole window is filled first because the scaled frame covers only its own rectangle.
        // The bands beside it would otherwise keep older pixels.
        SDL_FillRect(target, nullptr,
                     SDL_MapRGB(target->format, COLORS.BACKGROUND.r, COLORS.BACKGROUND.g,
                                COLORS.BACKGROUND.b));
        SDL_Rect dst{v.frame.x, v.frame.y, v.frame.w, v.frame.h};
        // The smooth stretch needs the same format on both sides. With different formats, or when
        // it fails, SDL_BlitScaled converts and scales instead.
        if (target->format->format != screen->format->format ||
            SDL_SoftStretchLinear(screen, nullptr, target, &dst) != 0) {
            SDL_BlitScaled(screen, nullptr, target, &dst);
        }
    }
    SDL_UpdateWindowSurface(window.get());
}

// ---- Levels, trials and answers --------------------------------------------

bool ChoiceGame::level_study_active() const {
    // With two study screens the index values 0 and 1 are active. _advance_study then makes it 2,
    // and the question is reached.
    return !run_.study_screens.empty() &&
           run_.study_index < static_cast<int>(run_.study_screens.size());
}

void ChoiceGame::start_level(int level_index) {
    // Does nothing if a session is already open, so the levels of one run share a session. The
    // study screens are copied after the level is built and before the trial is prepared.
    _ensure_session_started();
    level_manager->start_level(level_index);
    run_.study_screens = level_manager->study_screens;
    run_.study_index = 0;
    run_.fillers_since_asked = 0;
    _prepare_trial();
}

void ChoiceGame::_start_new_game() {
    // Has to come first: it may replace the level manager that start_level uses.
    _use_built_in_facts();
    run_.total_score = 0;
    run_.total_trials = 0;
    // The stopped run stays to go on from until this one finishes a level
    // of its own (which moves the point): a stray press loses nothing.
    start_level(0);
}

void ChoiceGame::_continue_run() {
    if (!resume_) {
        return;
    }
    // The point to go on from is the built-in game's.
    _use_built_in_facts();
    // A session of its own, from a level built anew.
    run_.total_score = 0;
    run_.total_trials = 0;
    start_level(resume_->next_level);
}

void ChoiceGame::_go_next_level() {
    level_manager->next_level();
    start_level(level_manager->current_level);
}

// Moving past the last screen is what ends the study; no other flag is set.
void ChoiceGame::_advance_study() { ++run_.study_index; }

void ChoiceGame::_prepare_trial() {
    // With no trial the layout is made for no options and the study text is off. Play is entered
    // in either case.
    const std::optional<Trial> trial = level_manager->get_current_trial();
    _layout(trial ? static_cast<int>(trial->options.size()) : 0);
    // The marks of the last answer are cleared before the new options show. Otherwise the answer
    // marked after a miss could stand out in the next question.
    run_.keyboard_focus_index = 0;
    run_.pending_advance = false;
    run_.marked_option = -1;
    run_.feedback_waits = false;
    run_.study_phase = trial && !trial->study_text.empty();
    run_.state = GameState::PLAYING;
}

void ChoiceGame::_set_feedback(const std::string& message_key, Color color) {
    run_.feedback_text = language_manager->get_text(message_key);
    run_.feedback_color = color;
    // Exactly one of the two ends the feedback: a countdown, or for UntilPressed a timer of 0 and
    // the waiting flag.
    run_.feedback_timer = feedback_frames(settings_.feedback);
    run_.feedback_waits = settings_.feedback == FeedbackPace::UntilPressed;
}

// Takes an answer from key or pointer. The order matters: check it, tell the schedule, store the
// training, write the answer's row, then set the feedback that _advance_after_feedback ends.
// Outside play, during study and for an index without an option nothing happens, so no answer is
// counted twice.
void ChoiceGame::_handle_choice(int option_index) {
    if (run_.state != GameState::PLAYING || run_.study_phase || level_study_active()) {
        return;
    }
    if (option_index < 0 || option_index >= static_cast<int>(run_.option_rects.size())) {
        return;
    }
    const std::optional<Trial> trial = level_manager->get_current_trial();
    const bool correct = level_manager->check_answer(option_index);
    const ScheduleStep asked = family_step_;
    if (family_game_ && schedule_) {
        schedule_->answered(correct, run_.frame_count);
        // Kept after every answer, so a session cut short loses nothing; and
        // before the answer's row, with which the browser's page keeps it.
        if (asked.kind != AskingKind::Filler) {
            _training().store(schedule_->record());
        }
    }
    if (trial) {
        _record_answer(*trial, option_index, correct);
    }
    ++run_.total_trials;
    if (correct) {
        ++run_.total_score;
        session_logger->increment("correct_actions");
        _set_feedback("correct", COLORS.SUCCESS);
    } else {
        session_logger->increment("wrong_actions");
        _set_feedback("wrong", COLORS.ERROR);
        const std::optional<Trial> trial = level_manager->get_current_trial();
        // The family's training is errorless: the answer is always shown, and
        // for long enough to read, whatever the built-in game's settings.
        const bool errorless = family_game_ && schedule_;
        // max only lengthens the toast; a pace that is already slower stays. Feedback that waits
        // for a press has no timer to raise.
        if (errorless && !run_.feedback_waits) {
            run_.feedback_timer = std::max(run_.feedback_timer, FAMILY_ANSWER_FRAMES);
        }
        if ((errorless || settings_.show_answer_after_miss) && trial && trial->correct_index >= 0) {
            // The right answer, at once, for the whole feedback.
            std::string text = language_manager->get_text("answer_was");
            // 8 is the length of the placeholder. A text without it is shown as it is.
            if (const size_t at = text.find("{answer}"); at != std::string::npos) {
                text.replace(at, 8, trial->answer);
            }
            run_.feedback_text = text;
            run_.marked_option = trial->correct_index;
            // Long enough to read the answer whatever the pace; a press still ends it.
            if (!run_.feedback_waits) {
                run_.feedback_timer = std::max(run_.feedback_timer, ANSWER_SHOWN_FRAMES);
            }
        }
        // Only for the built-in game. In a family game the schedule has already been told of the
        // miss and decides when the fact returns.
        if (settings_.ask_again_after_miss && !errorless) {
            level_manager->ask_again_after_miss();
        }
    }
    session_logger->set_metric("score", run_.total_score);
    // Tells _advance_after_feedback that an answer was given and the next question is due. Without
    // it the same question would come back.
    run_.pending_advance = true;
    run_.state = GameState::FEEDBACK;
}

// Has to run before _dispatch calls _note_screen. Until then shown_since_ is still the frame in
// which the options appeared, and the response time is measured from it.
void ChoiceGame::_record_answer(const Trial& trial, int option_index, bool correct) {
    if (!session_logger->active || !session_logger->started_at) {
        return;
    }
    AnswerRecord answer;
    answer.started_at = *session_logger->started_at;
    answer.answered_at = local_wall_clock_now();
    // Level and trial are written counting from 1, while the manager counts from 0.
    answer.level = level_manager->current_level + 1;
    answer.trial = level_manager->current_trial_index + 1;
    answer.is_target = trial.is_target;
    answer.facts = family_game_ ? FactSet::Family : FactSet::BuiltIn;
    answer.question = trial.prompt;
    if (option_index >= 0 && option_index < static_cast<int>(trial.options.size())) {
        answer.chosen = trial.options[static_cast<std::size_t>(option_index)];
    }
    answer.correct = correct;
    // The gap is the number of fillers answered since the last target. After a target and two
    // fillers the next target gets gap 2, and the count starts again at 0. Fillers get no gap of
    // their own.
    if (trial.is_target) {
        answer.gap = run_.fillers_since_asked;
        run_.fillers_since_asked = 0;
    } else {
        ++run_.fillers_since_asked;
    }
    // Only targets of a family game carry the kind of asking and its interval, because only the
    // schedule sets them.
    if (family_game_ && schedule_ && trial.is_target) {
        answer.asking = asking_name(family_step_.kind);
        answer.interval_s = family_step_.interval_s;
    }
    // From the frame the options appeared: counted in frames, as every delay.
    answer.response_ms = frames_to_ms(run_.frame_count - shown_since_, FPS);
    answer_log->record(session_logger->session_id, answer);
    _note_answer_stored();
}

void ChoiceGame::_advance_after_feedback() {
    if (!run_.pending_advance) {
        run_.state = GameState::PLAYING;
        return;
    }
    // The family game leaves here: its end comes from the schedule, not from the levels, and it
    // writes no resume point.
    if (family_game_ && schedule_) {
        _family_step();
        return;
    }
    if (level_manager->next_trial()) {
        _prepare_trial();
        return;
    }
    const LevelInfo info = level_manager->get_level_info();
    run_.summary_lines = {"이번 단계 점수 " + std::to_string(info.score) + " / " +
                          std::to_string(info.total_questions)};
    // After the last level the session is closed as completed. After an earlier one it stays open,
    // since the next level belongs to it.
    if (level_manager->is_last_level()) {
        run_.state = GameState::GAME_COMPLETE;
        _finish_session(SessionStatus::Completed);
    } else {
        run_.state = GameState::LEVEL_COMPLETE;
    }
    // A family game leaves the built-in game's point to go on from as it is.
    if (family_game_) {
        return;
    }
    if (run_.state == GameState::GAME_COMPLETE) {
        // A finished game leaves nothing to go on from. Otherwise the point is the next level:
        // after level 0 it holds 1. _note_resume_point then stores either result.
        resume_.reset();
    } else {
        resume_ = ResumePoint{level_manager->current_level + 1};
    }
    _note_resume_point();
}

void ChoiceGame::_refresh_menu_note() {
    const SessionLogger::Notice& notice = session_logger->notice();
    const AnswerLog::Notice& answers = answer_log->notice();
    // Each logger's serial stands for its latest notice. With both serials and the start notes
    // unchanged the line on the menu still fits, and the texts are not built again.
    const auto serial = std::make_pair(notice.serial, answers.serial);
    if (serial == menu_note_serial_ && start_notes_ == menu_note_start_) {
        return;
    }
    menu_note_serial_ = serial;
    menu_note_start_ = start_notes_;
    // One line, the most pressing first: rows with nowhere to go, rows that
    // wait, what was set aside, then where the records are.
    const char* key = nullptr;
    fs::path path;
    const std::optional<fs::path> set_aside =
        notice.damaged_copy ? notice.damaged_copy : answers.damaged_copy;
    if (notice.lost_rows > 0 || answers.lost_rows > 0) {
        key = "records_lost";
    } else if (notice.waiting_rows > 0) {
        key = "records_waiting";
        path = notice.log_file;
    } else if (answers.waiting_rows > 0) {
        key = "answers_waiting";
        path = answer_log->log_path();
    } else if (set_aside) {
        key = "records_set_aside";
        path = *set_aside;
    } else if (notice.elsewhere) {
        key = "records_elsewhere";
        path = notice.log_file;
    } else if (start_notes_.settings_unsaved) {
        key = "settings_save_failed";
    } else if (start_notes_.settings) {
        key = "settings_damaged";
        path = *start_notes_.settings;
    } else if (start_notes_.resume) {
        key = "resume_damaged";
        path = *start_notes_.resume;
    } else if (start_notes_.family) {
        key = "family_file_damaged_menu";
        path = *start_notes_.family;
    } else if (start_notes_.photo) {
        key = "family_photo_damaged_menu";
        path = *start_notes_.photo;
    } else if (start_notes_.photo_missing) {
        key = "family_photo_missing_menu";
    }
    std::string note = key ? language_manager->get_text(key) : std::string();
    // 6 is the length of the placeholder. The path is put in as UTF-8, whatever form the system
    // keeps it in. Without a key the note is empty, which clears an older one.
    if (const size_t at = note.find("{path}"); at != std::string::npos) {
        const std::u8string text = path.u8string();
        note.replace(at, 6, std::string(text.begin(), text.end()));
    }
    ui_renderer->menu_note = std::move(note);
}

void ChoiceGame::_ensure_session_started() {
    // Can be called before each level; only the first call opens a session. The start notes are
    // dropped here, which leaves the menu line to the loggers' notices.
    if (!run_.session_active) {
        // What the start found damaged is said until the first game begins.
        if (start_notes_ != StartNotes{}) {
            start_notes_ = {};
            _refresh_menu_note();
        }
        session_logger->start(language_manager->get_current_language());
        run_.session_active = true;
    }
}

void ChoiceGame::_finish_session(SessionStatus status) {
    // Closes a session at most once, so the many ways out can all call it. The flag is cleared
    // before finish(): if that throws, a later call does not try again. The menu note is then
    // renewed, as closing may have changed where the records are.
    if (run_.session_active) {
        run_.session_active = false;
        session_logger->finish(status);
        _refresh_menu_note();
    }
}

}  // namespace hwirodam
