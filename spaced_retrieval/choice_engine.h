// The engine for four-choice training games: state machine, input, scoring,
// session hooks, and the play screen's layout and drawing.
#pragma once

#include "../shared/font.h"
#include "../shared/shared_session_logger.h"
#include "../shared/types.h"
#include "constants.h"
#include "language.h"
#include "levels.h"
#include "ui.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hwirodam {

// A style value of a content block: an integer, a float, or a string.
struct StyleValue {
    enum class Kind { Int, Float, String };
    Kind kind = Kind::Int;
    long long i = 0;
    double f = 0.0;
    std::string s;

    static StyleValue of(long long v) { return {Kind::Int, v, 0.0, {}}; }
    static StyleValue of_float(double v) { return {Kind::Float, 0, v, {}}; }
    static StyleValue of(std::string v) { return {Kind::String, 0, 0.0, std::move(v)}; }
    friend bool operator==(const StyleValue&, const StyleValue&) = default;
};

// One text the host page draws over the canvas; style fields in given order.
struct WebContentBlock {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::string text;
    std::vector<std::pair<std::string, StyleValue>> style;

    const StyleValue* find(const std::string& key) const;
};

// A colour given to a content block: a colour value or an already-written string.
struct CssColorInput {
    std::optional<Color> color;
    std::string text;
};
// #rrggbb in lower case for a colour; any other value unchanged.
std::string _css_color(const CssColorInput& value);
std::string _css_color(Color value);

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
};

// Smoothly scaled picture from assets/icons, cached per (file, max size),
// failures included, for the whole process.
SDL_Surface* load_icon(const std::string& file_name, int max_size);

class ChoiceGame {
  public:
    explicit ChoiceGame(GameParams params = {}, EngineOptions options = {});
    virtual ~ChoiceGame() = default;
    ChoiceGame(const ChoiceGame&) = delete;
    ChoiceGame& operator=(const ChoiceGame&) = delete;

    void run();
    bool handle_events();
    // Handles one event as the state table says; false on quit.
    bool handle_event(const SDL_Event& event);
    void update();
    void draw();

    void start_level(int level_index);
    void _start_new_game();
    void _go_next_level();
    void _advance_study();
    void _prepare_trial();
    void _set_feedback(const std::string& message_key, Color color);
    void _handle_choice(int option_index);
    void _advance_after_feedback();
    void _pointer_pressed(Point pointer_pos);
    void _ensure_session_started();
    void _finish_session(const std::string& status);

    bool level_study_active() const;
    // Copies the drawn frame into the window and shows it.
    void _present();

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

    const GameParams params;
    const EngineOptions options;

    WindowPtr window;
    // The fixed-size drawing surface; each frame is copied 1:1 into the
    // window, so a resized window neither changes the layout nor freezes.
    SurfacePtr screen_surface;
    SDL_Surface* screen = nullptr;
    struct FrameClock {
        Uint64 last_tick = 0;
        // Waits so that frames begin at most `fps` times a second.
        void tick(int fps);
    } clock;
    std::unique_ptr<LanguageManager> language_manager;
    std::unique_ptr<LevelManager> level_manager;
    std::unique_ptr<UIRenderer> ui_renderer;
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
    std::unique_ptr<SessionLogger> session_logger;
    bool session_active = false;
    std::vector<WebContentBlock> _web_content_blocks;

    Rect board_rect;
    Rect prompt_rect;

  private:
    enum class Input { Escape, Info, Arrow, Confirm, Pointer, Wheel };
    // The state table: what each input does in each state.
    void _dispatch(Input input, SDL_Keycode key = SDLK_UNKNOWN, Point pos = {}, int wheel_y = 0);
    void _leave_play();
    const Font& _study_line_font(int size);

    // The study screen's fitted line font, kept while its size stays the same.
    std::optional<Font> study_line_font_;
};

}  // namespace hwirodam
