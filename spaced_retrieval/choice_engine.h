// The engine for four-choice training games: the frame step, the state
// machine, input, scoring and session hooks. The play screen's layout and
// drawing are in play_screen.cpp.
#pragma once

#include "../shared/answer_log.h"
#include "../shared/font.h"
#include "../shared/shared_session_logger.h"
#include "../shared/types.h"
#include "constants.h"
#include "family/caregiver_area.h"
#include "family/caregiver_screen.h"
#include "family/fact_fit.h"
#include "family/family_schedule.h"
#include "family/family_store.h"
#include "family/training_store.h"
#include "language.h"
#include "levels.h"
#include "platform_utils.h"
#include "records/records_view.h"
#include "screens/over_menu_screen.h"
#include "screens/play_screen.h"
#include "screens/records_screen.h"
#include "screens/settings_screen.h"
#include "settings/player_settings.h"
#include "settings/resume_point.h"
#include "speech/caregiver_voice.h"
#include "speech/spoken_screen.h"
#include "speech/system_voice.h"
#include "ui.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hwirodam {

// The class parameters; the most derived game's values are passed in.
struct GameParams {
    std::string CAPTION = "인지 훈련";
    std::string SESSION_NAME = "choice_game";
    int OPTION_COLUMNS = 2;
};

// Settings a test or a packaged run changes; the game's own runs use defaults.
struct EngineOptions {
    std::optional<std::filesystem::path> log_dir;
    std::optional<std::filesystem::path> log_fallback_dir;
    // Record the play screen's texts as content blocks natively too.
    bool record_web_blocks = IS_WEB_PLATFORM;
    // Where the player's settings and the point a stopped run goes on from
    // are kept; the per-user data folder when not given.
    std::optional<std::filesystem::path> player_data_dir;
    // Settings to play with instead of the stored ones (tests).
    std::optional<PlayerSettings> settings;
    // The game's own settings screen and menu buttons; the browser's page
    // has a dialog of its own and draws the menu itself.
    bool settings_screen = !IS_WEB_PLATFORM;
    // The family's facts file; the per-user one when not given. The
    // caregiver's area is there only with the game's own menu and a file.
    std::optional<std::filesystem::path> family_file;
    // The caregiver's view of the records, natively; the page has its own.
    bool records_view = !IS_WEB_PLATFORM;
    // Opens the written report; the system's browser when not given (tests
    // give their own).
    std::function<bool(const std::filesystem::path&)> open_report;
    // The caregiver's file chooser for moving the facts; the system's when
    // not given (tests give their own), and the home folder the game's own
    // list of files looks in when there is none.
    FileChooser choose_file;
    std::optional<std::filesystem::path> import_home;
    // Where the report is written; the per-user data folder when not given
    // (the player's folder when a test gives one).
    std::optional<std::filesystem::path> report_dir;
    // The day (days since 1970-01-01) the view's weeks end with and the
    // family's training counts its days in; today when not given.
    std::optional<long long> records_today;
    // What reads aloud; the system's voice when not given.
    std::optional<Voice> voice;
};

// After a miss in the family game the right answer stays at least this long.
inline constexpr int FAMILY_ANSWER_FRAMES = 4 * FPS;

// Frames the feedback stays for a pace; 0 for one that waits for a press.
int feedback_frames(FeedbackPace pace);

class ChoiceGame;

// What a host around the engine adds to each frame step: the browser page
// with its actions and its payload. The engine knows only this interface.
class FrameHost {
  public:
    virtual ~FrameHost() = default;
    // Between the events and the update: at most one of the host's actions.
    virtual void take_action(ChoiceGame& game) = 0;
    virtual void before_draw(ChoiceGame& game) = 0;
    virtual void after_draw(ChoiceGame& game) = 0;
    // The host still owes the page its first frame (the page was not there yet).
    virtual bool owes_frame() const { return false; }
    // The host has work for the next step (it took an action in this one,
    // and another may be waiting), so the loop may not sleep yet.
    virtual bool busy() const { return owes_frame(); }
};

// Whether a step draws: tools that only need the state (long stretches of a
// test, the soak) skip it; the game always draws.
enum class FrameDraw { Draw, Skip };

// Looks at the engine between the parts of a step (the soak's checks, the
// latency bench).
struct StepProbe {
    std::function<void()> after_events;
    std::function<void()> after_update;
    std::function<void()> after_present;
};

// Everything the presented picture depends on, by screen: what draw() reads
// in the current state and nothing else. A frame whose key equals that of the
// last presented one would show the same pixels, so it is neither drawn nor
// presented. Fields that do not matter in the state hold their defaults.
struct ViewKey {
    GameState state = GameState::MENU;
    // Play screen: the top bar's numbers, the study screen or the trial, the
    // layout, the focus ring and the toast.
    int level = 0;
    int question = 0;
    int total_questions = 0;
    int level_score = 0;
    bool study_active = false;
    int study_index = 0;
    std::string study_title;
    std::vector<std::string> study_lines;
    std::string study_image;
    bool study_phase = false;
    bool has_trial = false;
    std::string prompt;
    std::string image;
    std::string study_text;
    std::vector<std::string> options;
    std::vector<std::string> option_images;
    Rect board;
    Rect prompt_rect;
    std::vector<Rect> option_rects;
    int focus = 0;
    int marked_option = -1;
    bool toast = false;
    bool toast_waits = false;
    std::string toast_text;
    Color toast_color;
    // Overlays and the guide.
    std::vector<std::string> summary_lines;
    int total_score = 0;
    int total_trials = 0;
    int scroll = 0;
    // The menu's buttons, the family game's and the line about the records.
    int resume_level = -1;
    bool family_offered = false;
    std::string menu_note;
    // The screen over the menu (which one of those opened, 0 for none) and
    // its revision.
    long long screen = 0;
    long long screen_revision = 0;
    // The window: its size (the scale the frame is shown at) and the window
    // events after which the system wants the picture again.
    int window_w = 0;
    int window_h = 0;
    long long window_events = 0;
    friend bool operator==(const ViewKey&, const ViewKey&) = default;
};

// The engine's run as the state table leaves it: written by the engine
// alone, read by the host, the overlay and the tests through run_state().
struct RunState {
    GameState state = GameState::MENU;
    int feedback_timer = 0;
    std::string feedback_text;
    Color feedback_color = COLORS.SUCCESS;
    std::vector<Rect> option_rects;
    int keyboard_focus_index = 0;
    std::vector<std::string> summary_lines;
    int license_scroll_offset = 0;
    int total_score = 0;
    int total_trials = 0;
    bool pending_advance = false;
    bool study_phase = false;
    std::vector<StudyScreen> study_screens;
    int study_index = 0;
    bool session_active = false;
    // Fillers answered since the level's fact was last asked or shown.
    int fillers_since_asked = 0;
    Rect board_rect;
    Rect prompt_rect;
    // Frames stepped so far; the press guard counts in them.
    long long frame_count = 0;
    // After a miss with the right answer shown: the option drawn as the right one.
    int marked_option = -1;
    // The feedback stays until the player presses (settings).
    bool feedback_waits = false;
};

// A press (Space, Return, a mouse button, a finger) this soon after a new
// screen appears was meant for the screen before it.
inline constexpr int PRESS_GUARD_FRAMES = FPS / 2;

class ChoiceGame {
  public:
    explicit ChoiceGame(GameParams params = {}, EngineOptions options = {});
    virtual ~ChoiceGame() = default;
    ChoiceGame(const ChoiceGame&) = delete;
    ChoiceGame& operator=(const ChoiceGame&) = delete;

    // Steps at FPS a second until the window closes; between steps it
    // sleeps until the next is due or an event arrives.
    void run(const StepProbe* probe = nullptr);
    // One frame: events, at most one host action, update, then draw and
    // present when what the player sees has changed. Returns false when the
    // loop is to end.
    bool step(FrameDraw draw = FrameDraw::Draw, const StepProbe* probe = nullptr);
    // What the picture depends on right now.
    ViewKey view_key() const;
    // The same, written over `key`, whose strings and lists keep their storage.
    void view_key_into(ViewKey& key) const;
    // Frames drawn and presented so far.
    long long frames_presented() const { return frames_presented_; }
    // Nothing would change in the next step unless an input comes: the last
    // step presented nothing and no count of frames runs (the feedback's).
    // A loop may then stop stepping until an input, a host action or a
    // resize wakes it; it hands the frames it slept to add_slept_frames.
    bool idle() const;
    // Frames that passed while the loop slept, counted as if stepped: every
    // clock that measures time since something (the press guard, an
    // answer's time, frame_count) moves on by them, so none stretches.
    void add_slept_frames(long long frames);
    void set_frame_host(FrameHost* host) { frame_host_ = host; }
    // The font file changed (the browser's fuller font): every font is opened
    // anew and the next step draws the screen again.
    void reopen_fonts();
    // A page action by name ("start", "next", "menu", and "continue" for a
    // stopped run); true when honoured.
    bool page_action(const std::string& action);
    // The host ends the running session as "stopped" and leaves a level for
    // the menu; true when a session was running.
    bool host_stop();
    // From the menu, a new game whose levels are drawn from the family's own
    // facts with the built-in fillers, gaps and screens; true when started.
    // The menu's own new game goes back to the built-in facts.
    bool start_family_game(std::vector<FactEntry> facts);
    // The program is ending (the window closed, a signal, the display gone,
    // the final clean-up): the running session is finished as "stopped".
    void end_session();
    bool handle_events();
    // Handles one event as the state table says; false on quit.
    bool handle_event(const SDL_Event& event);
    void update();
    void draw();

    bool level_study_active() const;
    // The settings the game plays with; saved for the next start when asked.
    // False when asked to save and the file could not be written.
    bool apply_settings(const PlayerSettings& next, bool save);
    const PlayerSettings& player_settings() const { return settings_; }
    // The stored settings file could not be read; it stays until a save.
    bool settings_file_damaged() const { return settings_damaged_; }
    // Where a stopped run goes on (a level index), when the menu offers it.
    std::optional<int> resume_level() const;
    // The page keeps the resume point in the browser and hands it here.
    void set_resume_point(std::optional<ResumePoint> point);
    // The menu's buttons in order, for drawing and for pointer hits.
    std::vector<Rect> menu_buttons() const;
    std::vector<std::string> menu_button_labels() const;
    // The screen over the menu, when it is up and of type S.
    template <class S>
    const S* top_screen() const {
        return dynamic_cast<const S*>(_top_screen());
    }
    // The menu's "보호자 설정", when the game has its own menu and a facts file.
    std::optional<Rect> caregiver_button() const;
    // The family's facts and, while it is open (also beneath the records),
    // the caregiver's area.
    const FamilyStore* family_store() const { return family_store_.get(); }
    // The family game's schedule while one runs, and its facts' training.
    const FamilySchedule* family_schedule() const { return schedule_.get(); }
    const TrainingStore* training_store() const { return training_.get(); }
    // Where the family's training is kept; none without a facts file.
    std::optional<std::filesystem::path> training_file() const;
    // The training as text, and the text the browser's page kept of it
    // (the catalogue key of what is wrong with it, or nullopt).
    std::string training_text() { return _training().text(); }
    // The training the caregiver's choices are stored through.
    TrainingStore& family_training() { return _training(); }
    std::optional<std::string> set_training_text(std::string_view text) {
        return _training().load_text(text);
    }
    const CaregiverArea* caregiver_area() const;
    // The view's figures and pages; none while it is closed.
    const RecordsModel* records_model() const {
        const RecordsScreen* view = top_screen<RecordsScreen>();
        return view ? &view->model() : nullptr;
    }
    // Where the report goes.
    std::filesystem::path records_report_file() const;
    // Where the resume point goes when it changes; natively, without one,
    // the file in the player's folder. The browser hands it to the page.
    std::function<void(const std::optional<ResumePoint>&)> on_resume_point_changed;
    // Presses are ignored until the screen has been up PRESS_GUARD_FRAMES.
    bool presses_guarded() const;
    // Scales the drawn frame into the window and shows it.
    void _present();
    // Points `screen` at the window's pixels, or at its own, before a draw.
    void _aim_screen();
    // Where the frame lies in the window; pointer positions map back through it.
    FrameViewport viewport() const;

    // Play screen.
    void _layout(int option_count);
    void _draw_gameplay();
    void _draw_study_screen();
    void _draw_center_text(const Rect& rect, const std::string& text, const Font& font,
                           int font_size, int weight = 800);
    void _reset_web_content_blocks();
    void _add_web_content_block(const Rect& rect, const std::string& text,
                                std::vector<std::pair<std::string, StyleValue>> style);
    std::vector<WebContentBlock> _build_web_content_blocks() const;
    // Where a family photo stands on the canvas now, for the page's own
    // layouts to show it; nothing on the built-in game's screens.
    std::optional<Rect> _web_photo_rect() const { return _web_photo; }
    // How far the guide can scroll before its last line leaves the screen.
    int license_max_scroll() const;

    // The frame clock's pacing, also for a bare loop to compare against.
    struct FrameClock {
        // When the step just run was due (its slot); 0 before the first.
        Uint64 last_tick = 0;
        // Waits so that frames begin at most `fps` times a second, one per
        // 1/fps slot. From the start of its slot a step may begin early when
        // an event arrives; events taken while waiting go to `held`.
        // Returns whether it ended in a wait that found no event.
        bool tick(int fps, std::vector<SDL_Event>* held = nullptr);
    };

    const GameParams& game_params() const { return params; }
    // The window the engine owns, for the system's calls on it (its title,
    // size and flags, the display's loss); it stays the engine's.
    SDL_Window* sdl_window() const { return window.get(); }

    // What the state table and the frame step have made of the run so far.
    const RunState& run_state() const { return run_; }
    // The engine's parts, to read: none of them moves the run on.
    const LevelManager* levels() const { return level_manager.get(); }
    const LanguageManager* language() const { return language_manager.get(); }
    const SessionLogger& session_log() const { return *session_logger; }
    const AnswerLog& answers_log() const { return *answer_log; }
    // The renderer, for a host that records its drawing instead (the overlay).
    UIRenderer& renderer() { return *ui_renderer; }
    // Sessions that a killed or crashed copy left become their rows now.
    void recover_sessions() {
        session_logger->recover_at_start();
        answer_log->flush_waiting();
        _refresh_menu_note();
    }
    // Called with each finished session's row once it is stored.
    void on_session_row(std::function<void(const FinishedRow&)> hook) {
        session_logger->on_row_written = std::move(hook);
    }
    // Called with each answer's row once it is stored.
    void on_answer_row(std::function<void(const WrittenAnswer&)> hook) {
        answer_log->on_row_written = std::move(hook);
    }

  private:
    const GameParams params;
    const EngineOptions options;

    WindowPtr window;
    // The fixed-size drawing surface. While the window's own pixels are of
    // its size the frame is drawn straight into them; otherwise into
    // `own_pixels_` and shown scaled, so a resized window neither changes
    // the layout nor freezes.
    SurfacePtr screen_surface;
    SDL_Surface* screen = nullptr;
    std::vector<Uint8> own_pixels_;
    FrameClock clock;

    std::unique_ptr<LanguageManager> language_manager;
    std::unique_ptr<LevelManager> level_manager;
    std::unique_ptr<UIRenderer> ui_renderer;
    std::unique_ptr<SessionLogger> session_logger;
    // Every answer, one row each, beside the session file.
    std::unique_ptr<AnswerLog> answer_log;

    // The one seam through which tests set up a screen without playing to it.
    friend struct EngineSeam;

    RunState run_;
    std::vector<WebContentBlock> _web_content_blocks;
    std::optional<Rect> _web_photo;

    enum class Input {
        Escape,
        Info,
        Arrow,
        Confirm,
        Pointer,
        Wheel,
        GuideKey,  // Page Up/Down, Home, End
        Continue,  // C on the menu
        Settings,  // S on the menu
        TimerExpiry,
        PageStart,
        PageNext,
        PageMenu,
        HostStop,     // the page is going away, or another window took over
        Exit,         // the program ends
        FamilyStart,  // a new game of the family's facts
        Family,       // F on the menu: the family game, when there are facts
        Caregiver,    // G on the menu: the caregiver's area
        ScreenEvent,  // a key or typed text while a screen is over the menu
        PointerDown,  // a pointer going down while a screen is over the menu
        Repeat,       // R: "다시 듣기" on the family game's study and question screens
    };
    struct InputEvent {
        Input input;
        SDL_Keycode key = SDLK_UNKNOWN;
        Point pos{};
        int wheel_y = 0;
        // A pointer press taken at its release: where it went down, and
        // whether the guard held it back then.
        Point down_pos{};
        bool guarded_at_down = false;
        // The event itself, for the screen over the menu.
        const SDL_Event* raw = nullptr;
    };
    // The state table: what each input does in each state. Returns whether
    // the input was taken (a page action that was honoured).
    bool _dispatch(const InputEvent& in);
    // The state table's moves.
    void start_level(int level_index);
    void _start_new_game();
    void _start_family_game();
    void _go_next_level();
    void _advance_study();
    void _prepare_trial();
    void _set_feedback(const std::string& message_key, Color color);
    void _handle_choice(int option_index);
    void _record_answer(const Trial& trial, int option_index, bool correct);
    void _advance_after_feedback();
    void _pointer_pressed(Point pointer_pos);
    // A mouse button or finger goes down, and comes up: the press counts at
    // the release, where it went down, and only when it went down unguarded.
    void _pointer_down(Point pointer_pos);
    void _pointer_up(Point pointer_pos);
    // Continues a stopped run from the level after its last finished one.
    void _continue_run();
    void _ensure_session_started();
    // Every session ends here, from the state table's rows.
    void _finish_session(SessionStatus status);
    void _leave_play();
    void _page_reset_run();
    void _page_go_menu();
    void _page_advance_level();
    void _scroll_license(long long lines);
    void _toggle_fullscreen();
    // The built-in facts again after a family game.
    void _use_built_in_facts();
    // The family game's next question from its schedule, or its end.
    void _family_step();
    void _end_family_session();
    // A family session's screens, played or previewed, have a top bar of their own.
    bool _family_top_bar() const;
    bool drawing_preview_ = false;
    TrainingStore& _training();
    // Starts the press guard when what the player sees has changed.
    void _note_screen();
    const Font& _study_line_font(int size);
    // The screens over the menu: the state table opens them, hands the top
    // one its input and does what it returns.
    const OverMenuScreen* _top_screen() const;
    OverMenuScreen* _top_screen();
    void _push_screen(std::unique_ptr<OverMenuScreen> screen);
    void _screen_input(OverMenuScreen& top, const InputEvent& in, bool press);
    // The player's settings from the menu; the caregiver's from their area.
    // `saved` learns whether the chosen settings reached the file.
    std::unique_ptr<OverMenuScreen> _settings_screen(SettingOwner owner,
                                                     std::function<void(bool)> saved = {});
    void _open_settings();
    // Reading aloud (choice_engine_speech.cpp): what is new on screen, said.
    void _read_aloud();
    bool _voice_ready();
    // The caregiver's recording for the family game's screen, played when
    // the screen is new; "다시 듣기" plays it again, or reads the screen again.
    void _caregiver_voice();
    void _repeat_voice();
    // "다시 듣기" at the family top bar's right end while there is something
    // to hear again; none in the built-in game or in the browser, whose page
    // has its own.
    std::optional<Rect> _repeat_button() const;
    void _draw_repeat_button();
    void _open_caregiver();
    // The draft's study screen or question, drawn by the play screen itself.
    void _draw_preview(const FamilyFact& fact, bool question);
    bool _family_offered() const;
    // The caregiver chose the family's game for a press on the start screen.
    bool _family_first() const;
    void _start_chosen_game();
    void _start_stored_family_game();
    enum class MenuButton { Continue, Family, Settings };
    std::vector<MenuButton> _menu_button_kinds() const;
    void _note_resume_point();
    // What the toast must leave free on the play screen.
    ToastRoom _toast_room() const;
    void _draw_marked_option();
    // The caregiver's view of the records, with the figures as they are now
    // (from the menu's button and R, or from the caregiver's area).
    std::unique_ptr<OverMenuScreen> _records_view();
    // Writes the report and hands it to the opener; what came of it.
    std::string _make_report();
    // The family's facts as the data sheet, with at most `sessions` lines each.
    std::vector<SheetFact> _family_sheet(std::size_t sessions);
    AnswerSummaryStore& _records_store();
    // A row was stored: the kept figures take it now, not when the view opens.
    void _note_answer_stored();
    long long _records_today() const;
    std::unique_ptr<AnswerSummaryStore> records_store_;

    PlayerSettings settings_;
    bool settings_damaged_ = false;
    // What the start found damaged and kept aside, and settings chosen that
    // could not be written, for the menu to say until the next game.
    struct StartNotes {
        std::optional<std::filesystem::path> settings;
        std::optional<std::filesystem::path> resume;
        std::optional<std::filesystem::path> family;
        // A family photo kept aside, or one not found.
        std::optional<std::filesystem::path> photo;
        bool photo_missing = false;
        bool settings_unsaved = false;
        friend bool operator==(const StartNotes&, const StartNotes&) = default;
    };
    StartNotes start_notes_;
    StartNotes menu_note_start_;
    // The voice, asked for a Korean voice when reading aloud is first wanted,
    // and what it was last given to say.
    Voice voice_;
    bool voice_asked_ = false;
    bool voice_ready_ = false;
    SpokenView said_;
    std::string spoken_toast_;
    int spoken_screen_ = -1;
    // What the words were made from last: state, study, its screen, level,
    // question, toast, whether the voice was looked for.
    std::array<long long, 7> spoken_seen_{};
    // The screen the caregiver's recording was chosen for, and that recording.
    std::array<long long, 5> voice_seen_{};
    const std::string* screen_voice_ = nullptr;
    std::vector<FactEntry> voiced_facts_;
    VoicePlayer voice_player_;
    std::filesystem::path data_dir_;
    std::optional<ResumePoint> resume_;
    // A pointer that went down and has not come up yet.
    struct HeldPress {
        Point pos;
        bool guarded = false;
        long long screen_since = 0;
    };
    std::optional<HeldPress> held_press_;
    // The menu's line about the records, from the logger's notice when it
    // changed (at start-up, when a session ends).
    void _refresh_menu_note();

    // The study screen's fitted line font, kept while its size stays the same.
    std::optional<Font> study_line_font_;
    // The levels come from the family's facts, not the built-in ones.
    bool family_game_ = false;
    std::unique_ptr<FamilyStore> family_store_;
    // Outlives each opening of the area, so a wait after wrong numbers holds.
    PinTries pin_tries_;
    // Measures facts on the screens; opened the first time a fact is checked.
    std::unique_ptr<FactFit> fact_fit_;
    // What stands over the menu, the top last; each with the number it was
    // opened as, for the view key and the press guard.
    struct StackedScreen {
        std::unique_ptr<OverMenuScreen> screen;
        long long serial = 0;
    };
    std::vector<StackedScreen> screens_;
    long long screens_opened_ = 0;
    // The facts of the family game being started.
    std::vector<FactEntry> family_facts_;
    // The family game's schedule, what it asks now, and the training it keeps.
    std::unique_ptr<FamilySchedule> schedule_;
    ScheduleStep family_step_;
    std::unique_ptr<TrainingStore> training_;
    std::pair<long long, long long> menu_note_serial_{-1, -1};
    FrameHost* frame_host_ = nullptr;
    // The key of the frame last presented; none before the first.
    std::optional<ViewKey> presented_;
    // This step's key, filled in place each step.
    ViewKey next_key_;
    long long frames_presented_ = 0;
    // The last step drew and presented a frame.
    bool drew_last_step_ = false;
    long long window_events_ = 0;
    // Events the loop took while waiting for the next step; handled first.
    std::vector<SDL_Event> held_events_;
    // The loop's wait has just read the window system and found nothing.
    bool events_just_read_ = false;
    // What the screen showed when last looked at, and since which frame.
    struct ScreenKey {
        GameState state = GameState::MENU;
        bool study = false;
        bool study_phase = false;
        long long screen = 0;
        int screen_page = 0;
        int level = 0;
        int trial = 0;
        friend bool operator==(const ScreenKey&, const ScreenKey&) = default;
    };
    ScreenKey shown_screen_;
    long long shown_since_ = -PRESS_GUARD_FRAMES;
};

}  // namespace hwirodam
