#include "choice_engine.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "platform_utils.h"

#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace hwirodam {

// ---- Content blocks and colours -------------------------------------------

const StyleValue* WebContentBlock::find(const std::string& key) const {
    for (const auto& [name, value] : style) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

std::string _css_color(Color value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", value.r, value.g, value.b);
    return buffer;
}

std::string _css_color(const CssColorInput& value) {
    if (value.color) {
        return _css_color(*value.color);
    }
    return value.text;
}

// ---- Pictures --------------------------------------------------------------

namespace {

// Process-wide and never emptied: a picture that failed stays failed.
std::map<std::pair<std::string, int>, SurfacePtr>& image_cache() {
    static std::map<std::pair<std::string, int>, SurfacePtr> IMAGE_CACHE;
    return IMAGE_CACHE;
}

SurfacePtr load_scaled_icon(const std::string& file_name, int max_size) {
    const std::string path = get_resource_path("assets/icons/" + file_name);
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) {
        return nullptr;
    }
    SurfacePtr image(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!image || image->w <= 0 || image->h <= 0) {
        return nullptr;
    }
    const double scale = std::min(
        {static_cast<double>(max_size) / image->w, static_cast<double>(max_size) / image->h, 1.0});
    if (scale < 1.0) {
        const int w = std::max(1, static_cast<int>(image->w * scale));
        const int h = std::max(1, static_cast<int>(image->h * scale));
        return smooth_scale(image.get(), w, h);
    }
    return image;
}

}  // namespace

SDL_Surface* load_icon(const std::string& file_name, int max_size) {
    auto& cache = image_cache();
    const auto key = std::make_pair(file_name, max_size);
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second.get();
    }
    SurfacePtr image = load_scaled_icon(file_name, max_size);
    SDL_Surface* result = image.get();
    cache.emplace(key, std::move(image));
    return result;
}

// ---- Frame clock -----------------------------------------------------------

void ChoiceGame::FrameClock::tick(int fps) {
    // Frames are due at exact 1/fps steps of the high-resolution counter:
    // whole-millisecond steps (16 ms) would let 62.5 frames begin a second.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = std::max<Uint64>(1, frequency / static_cast<Uint64>(std::max(1, fps)));
    const Uint64 now = SDL_GetPerformanceCounter();
    if (last_tick == 0 || now >= last_tick + 2 * period) {
        // The first frame, or one far behind: start the schedule afresh.
        last_tick = now;
        return;
    }
    const Uint64 due = last_tick + period;
    if (now < due) {
        // Rounded up, so a frame never begins before it is due.
        const Uint64 wait_ms = ((due - now) * 1000 + frequency - 1) / frequency;
        SDL_Delay(static_cast<Uint32>(wait_ms));
    }
    last_tick = due;
}

// ---- Construction ----------------------------------------------------------

namespace {

void init_sdl() {
    if (SDL_Init(SDL_INIT_EVERYTHING) == 0) {
        return;
    }
    // The game makes no sound: a missing sound server must not stop it.
    if (SDL_Init(SDL_INIT_EVERYTHING & ~(SDL_INIT_AUDIO | SDL_INIT_HAPTIC)) == 0) {
        return;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0) {
        return;
    }
    throw std::runtime_error(SDL_GetError());
}

}  // namespace

ChoiceGame::ChoiceGame(GameParams params_in, EngineOptions options_in)
    : params(std::move(params_in)), options(std::move(options_in)) {
    setup_display_environment();
    init_sdl();

    const Uint32 flags = IS_WEB_PLATFORM ? 0 : SDL_WINDOW_RESIZABLE;
    window.reset(SDL_CreateWindow(params.CAPTION.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH, SCREEN_HEIGHT, flags));
    if (!window) {
        throw std::runtime_error(SDL_GetError());
    }
    SDL_SetWindowTitle(window.get(), params.CAPTION.c_str());
    SDL_Surface* window_surface = SDL_GetWindowSurface(window.get());
    const Uint32 format = window_surface ? window_surface->format->format
                                         : static_cast<Uint32>(SDL_PIXELFORMAT_XRGB8888);
    screen_surface.reset(
        SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, format));
    if (!screen_surface) {
        throw std::runtime_error(SDL_GetError());
    }
    screen = screen_surface.get();

    clock = FrameClock{};
    language_manager = std::make_unique<LanguageManager>();
    level_manager = std::make_unique<LevelManager>();
    ui_renderer = std::make_unique<UIRenderer>(screen, *language_manager);

    state = GameState::MENU;
    feedback_timer = 0;
    feedback_text.clear();
    feedback_color = COLORS.SUCCESS;
    option_rects.clear();
    keyboard_focus_index = 0;
    summary_lines.clear();
    license_scroll_offset = 0;
    total_score = 0;
    total_trials = 0;
    pending_advance = false;
    study_phase = false;
    study_screens.clear();
    study_index = 0;

    session_logger = std::make_unique<SessionLogger>(
        params.SESSION_NAME, options.log_dir ? *options.log_dir : session_log_dir(),
        local_wall_clock_now, options.log_fallback_dir);
    session_active = false;
    _web_content_blocks.clear();
}

// ---- Frame loop ------------------------------------------------------------

void ChoiceGame::run() {
    bool running = true;
    while (running) {
        running = handle_events();
        update();
        draw();
        clock.tick(FPS);
    }
    SDL_Quit();
}

bool ChoiceGame::handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!handle_event(event)) {
            // Events behind the quit in this frame are dropped.
            return false;
        }
    }
    return true;
}

bool ChoiceGame::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            _finish_session("stopped");
            return false;
        case SDL_KEYDOWN: {
            // A held key repeats; only a new press counts.
            if (event.key.repeat != 0) {
                break;
            }
            const SDL_Keycode key = event.key.keysym.sym;
            switch (key) {
                case SDLK_ESCAPE:
                    _dispatch(Input::Escape, key);
                    break;
                case SDLK_i:
                    _dispatch(Input::Info, key);
                    break;
                case SDLK_LEFT:
                case SDLK_RIGHT:
                case SDLK_UP:
                case SDLK_DOWN:
                    _dispatch(Input::Arrow, key);
                    break;
                case SDLK_SPACE:
                case SDLK_RETURN:
                    _dispatch(Input::Confirm, key);
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            // A touch arrives as a finger event too; count it once.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            if (auto pos = get_touch_pos(event, screen)) {
                _pointer_pressed(*pos);
            }
            break;
        case SDL_FINGERDOWN:
            if (auto pos = get_touch_pos(event, screen)) {
                _pointer_pressed(*pos);
            }
            break;
        case SDL_MOUSEWHEEL: {
            int y = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                y = y == INT_MIN ? INT_MAX : -y;
            }
            _dispatch(Input::Wheel, SDLK_UNKNOWN, {}, y);
            break;
        }
        default:
            break;
    }
    return true;
}

void ChoiceGame::_pointer_pressed(Point pointer_pos) {
    _dispatch(Input::Pointer, SDLK_UNKNOWN, pointer_pos);
}

void ChoiceGame::_leave_play() {
    _finish_session("stopped");
    feedback_timer = 0;
    feedback_text.clear();
    state = GameState::MENU;
}

void ChoiceGame::_dispatch(Input input, SDL_Keycode key, Point pos, int wheel_y) {
    const bool press = input == Input::Confirm || input == Input::Pointer;
    switch (state) {
        case GameState::MENU:
            if (input == Input::Info) {
                state = GameState::LICENSE;
            } else if (press) {
                _start_new_game();
            }
            break;
        case GameState::PLAYING:
            if (input == Input::Escape) {
                _leave_play();
            } else if (level_study_active()) {
                if (press) {
                    _advance_study();
                }
            } else if (study_phase) {
                if (press) {
                    study_phase = false;
                }
            } else if (input == Input::Arrow) {
                keyboard_focus_index = move_rect_focus(option_rects, keyboard_focus_index, key);
            } else if (input == Input::Confirm) {
                _handle_choice(keyboard_focus_index);
            } else if (input == Input::Pointer) {
                for (size_t i = 0; i < option_rects.size(); ++i) {
                    if (option_rects[i].contains(pos)) {
                        _handle_choice(static_cast<int>(i));
                        break;
                    }
                }
            }
            break;
        case GameState::FEEDBACK:
            // Input waits until the feedback is over; Escape still leaves.
            if (input == Input::Escape) {
                _leave_play();
            }
            break;
        case GameState::LEVEL_COMPLETE:
            if (press) {
                _go_next_level();
            }
            break;
        case GameState::GAME_COMPLETE:
            if (press) {
                state = GameState::MENU;
            }
            break;
        case GameState::LICENSE:
            if (input == Input::Escape || input == Input::Pointer) {
                state = GameState::MENU;
            } else if (input == Input::Wheel) {
                const long long next = static_cast<long long>(license_scroll_offset) - wheel_y;
                license_scroll_offset = static_cast<int>(std::clamp<long long>(next, 0, INT_MAX));
            }
            break;
    }
}

void ChoiceGame::update() {
    if (feedback_timer > 0) {
        --feedback_timer;
        if (feedback_timer == 0 && state == GameState::FEEDBACK) {
            _advance_after_feedback();
        }
    }
}

void ChoiceGame::draw() {
    _reset_web_content_blocks();
    SDL_FillRect(
        screen, nullptr,
        SDL_MapRGB(screen->format, COLORS.BACKGROUND.r, COLORS.BACKGROUND.g, COLORS.BACKGROUND.b));
    switch (state) {
        case GameState::MENU:
            ui_renderer->draw_menu();
            break;
        case GameState::PLAYING:
        case GameState::FEEDBACK:
            _draw_gameplay();
            if (feedback_timer > 0) {
                ui_renderer->draw_feedback(feedback_text, feedback_color);
            }
            break;
        case GameState::LEVEL_COMPLETE:
            ui_renderer->draw_level_complete(summary_lines, false);
            break;
        case GameState::GAME_COMPLETE:
            ui_renderer->draw_game_complete({"전체 점수 " + std::to_string(total_score) + " / " +
                                             std::to_string(total_trials)});
            break;
        case GameState::LICENSE:
            ui_renderer->draw_license(license_scroll_offset);
            break;
    }
    _present();
}

void ChoiceGame::_present() {
    SDL_Surface* target = SDL_GetWindowSurface(window.get());
    if (target == nullptr) {
        return;
    }
    SDL_Rect dst{0, 0, screen->w, screen->h};
    SDL_BlitSurface(screen, nullptr, target, &dst);
    SDL_UpdateWindowSurface(window.get());
}

// ---- Levels, trials and answers --------------------------------------------

bool ChoiceGame::level_study_active() const {
    return !study_screens.empty() && study_index < static_cast<int>(study_screens.size());
}

void ChoiceGame::start_level(int level_index) {
    _ensure_session_started();
    level_manager->start_level(level_index);
    study_screens = level_manager->study_screens;
    study_index = 0;
    _prepare_trial();
}

void ChoiceGame::_start_new_game() {
    total_score = 0;
    total_trials = 0;
    start_level(0);
}

void ChoiceGame::_go_next_level() {
    level_manager->next_level();
    start_level(level_manager->current_level);
}

void ChoiceGame::_advance_study() { ++study_index; }

void ChoiceGame::_prepare_trial() {
    const std::optional<Trial> trial = level_manager->get_current_trial();
    _layout(trial ? static_cast<int>(trial->options.size()) : 0);
    keyboard_focus_index = 0;
    pending_advance = false;
    study_phase = trial && !trial->study_text.empty();
    state = GameState::PLAYING;
}

void ChoiceGame::_set_feedback(const std::string& message_key, Color color) {
    feedback_text = language_manager->get_text(message_key);
    feedback_color = color;
    feedback_timer = IS_WEB_PLATFORM ? std::min(FEEDBACK_DURATION, FPS) : FEEDBACK_DURATION;
}

void ChoiceGame::_handle_choice(int option_index) {
    if (state != GameState::PLAYING || study_phase || level_study_active()) {
        return;
    }
    if (option_index < 0 || option_index >= static_cast<int>(option_rects.size())) {
        return;
    }
    const bool correct = level_manager->check_answer(option_index);
    ++total_trials;
    if (correct) {
        ++total_score;
        session_logger->increment("correct_actions");
        _set_feedback("correct", COLORS.SUCCESS);
    } else {
        session_logger->increment("wrong_actions");
        _set_feedback("wrong", COLORS.ERROR);
    }
    session_logger->set_metric("score", total_score);
    pending_advance = true;
    state = GameState::FEEDBACK;
}

void ChoiceGame::_advance_after_feedback() {
    if (!pending_advance) {
        state = GameState::PLAYING;
        return;
    }
    if (level_manager->next_trial()) {
        _prepare_trial();
        return;
    }
    const LevelInfo info = level_manager->get_level_info();
    summary_lines = {"이번 단계 점수 " + std::to_string(info.score) + " / " +
                     std::to_string(info.total_questions)};
    if (level_manager->is_last_level()) {
        state = GameState::GAME_COMPLETE;
        _finish_session("completed");
    } else {
        state = GameState::LEVEL_COMPLETE;
    }
}

void ChoiceGame::_ensure_session_started() {
    if (!session_active) {
        session_logger->start(language_manager->get_current_language());
        session_active = true;
    }
}

void ChoiceGame::_finish_session(const std::string& status) {
    if (session_active) {
        session_active = false;
        session_logger->finish(status);
    }
}

// ---- Play screen -----------------------------------------------------------

void ChoiceGame::_layout(int option_count) {
    const int W = SCREEN_WIDTH;
    const int H = SCREEN_HEIGHT;
    const int C = std::max(1, params.OPTION_COLUMNS);
    option_count = std::max(0, option_count);

    const int bw = std::min(1120, W - 80);
    const int bx = (W - bw) / 2;
    board_rect = Rect{bx, 130, bw, 280};
    prompt_rect = Rect{bx + 28, 158, bw - 56, 224};

    const int rows = std::max(1, (option_count + C - 1) / C);
    const int gap = 24;
    const int button_w = static_cast<int>(static_cast<double>(bw - gap * (C - 1)) / C);
    const int available = H - 410 - 64;
    int button_h = static_cast<int>(static_cast<double>(available - gap * (rows - 1)) / rows);
    button_h = std::min(126, std::max(88, button_h));
    const int first_top = 410 + 26;

    option_rects.clear();
    for (int i = 0; i < option_count; ++i) {
        const int r = i / C;
        const int c = i % C;
        option_rects.push_back(
            Rect{bx + c * (button_w + gap), first_top + r * (button_h + gap), button_w, button_h});
    }
}

void ChoiceGame::_reset_web_content_blocks() { _web_content_blocks.clear(); }

void ChoiceGame::_add_web_content_block(const Rect& rect, const std::string& text,
                                        std::vector<std::pair<std::string, StyleValue>> style) {
    if (!options.record_web_blocks || text.empty()) {
        return;
    }
    WebContentBlock block{rect.x, rect.y, rect.w, rect.h, text, std::move(style)};
    _web_content_blocks.push_back(std::move(block));
}

std::vector<WebContentBlock> ChoiceGame::_build_web_content_blocks() const {
    return _web_content_blocks;
}

namespace {

std::vector<std::pair<std::string, StyleValue>> block_style(int font_size, int weight,
                                                            int padding_x, int padding_y,
                                                            double line_height) {
    return {{"fontSize", StyleValue::of(font_size)},
            {"fontWeight", StyleValue::of(weight)},
            {"color", StyleValue::of(_css_color(COLORS.BLACK))},
            {"paddingX", StyleValue::of(padding_x)},
            {"paddingY", StyleValue::of(padding_y)},
            {"lineHeight", StyleValue::of_float(line_height)}};
}

}  // namespace

void ChoiceGame::_draw_center_text(const Rect& rect, const std::string& text, const Font& font,
                                   int font_size, int weight) {
    if (options.record_web_blocks) {
        _add_web_content_block(rect, text, block_style(font_size, weight, 16, 10, 1.25));
        return;
    }
    draw_wrapped_text(screen, text, font, COLORS.BLACK, rect);
}

void ChoiceGame::_draw_gameplay() {
    if (level_study_active()) {
        _draw_study_screen();
        return;
    }
    const std::optional<Trial> trial = level_manager->get_current_trial();
    if (!trial) {
        return;
    }
    const LevelInfo info = level_manager->get_level_info();
    const LanguageManager& lang = *language_manager;
    UIRenderer& ui = *ui_renderer;

    ui.draw_top_bar({lang.get_text("level") + " " + std::to_string(info.level),
                     lang.get_text("question") + " " + std::to_string(info.question) + " / " +
                         std::to_string(info.total_questions)},
                    lang.get_text(study_phase ? "study_now" : "pick_answer"),
                    Lines{lang.get_text("score") + " " + std::to_string(info.score)});

    draw_panel(screen, board_rect, COLORS.WHITE, COLORS.PANEL_BORDER, 24);

    if (!trial->image.empty()) {
        SDL_Surface* icon = load_icon(trial->image, std::min(300, board_rect.h - 24));
        if (icon != nullptr) {
            blit_centered(screen, icon, board_rect.centerx(), board_rect.centery());
        } else if (!options.record_web_blocks) {
            draw_wrapped_text(screen, trial->prompt, ui.font_medium, COLORS.BLACK, prompt_rect);
        }
    } else {
        _draw_center_text(prompt_rect, trial->prompt, ui.font_medium, FONT_SIZE_MEDIUM);
    }

    if (study_phase) {
        const Rect panel{board_rect.x, board_rect.bottom() + 26, board_rect.w,
                         static_cast<int>(FONT_SIZE_MEDIUM * 2.2)};
        draw_panel(screen, panel, COLORS.SOFT_BLUE, COLORS.PANEL_BORDER, 18);
        _draw_center_text(panel, trial->study_text, ui.font_medium, FONT_SIZE_MEDIUM);
        const Rect hint{board_rect.x, panel.bottom() + 18, board_rect.w,
                        static_cast<int>(FONT_SIZE_SMALL * 1.8)};
        _draw_center_text(hint, lang.get_text("study_continue"), ui.font_small, FONT_SIZE_SMALL,
                          700);
        return;
    }

    const bool picture_options = !trial->option_images.empty();
    for (size_t i = 0; i < option_rects.size(); ++i) {
        const Rect& rect = option_rects[i];
        if (picture_options) {
            draw_panel(screen, rect, COLORS.WHITE, COLORS.PANEL_BORDER, 18, 3);
            if (i < trial->option_images.size() && !trial->option_images[i].empty()) {
                SDL_Surface* icon =
                    load_icon(trial->option_images[i], std::min(rect.w, rect.h) - 16);
                if (icon != nullptr) {
                    blit_centered(screen, icon, rect.centerx(), rect.centery());
                }
            }
            continue;
        }
        const std::string label = i < trial->options.size() ? trial->options[i] : std::string();
        draw_button(screen, rect, options.record_web_blocks ? std::string() : label, ui.font_medium,
                    COLORS.WHITE, COLORS.PANEL_BORDER, COLORS.BLACK);
        _add_web_content_block(rect, label, block_style(FONT_SIZE_MEDIUM, 800, 14, 8, 1.15));
    }

    if (!option_rects.empty()) {
        const int focus =
            std::clamp(keyboard_focus_index, 0, static_cast<int>(option_rects.size()) - 1);
        draw_rect_focus(screen, option_rects[static_cast<size_t>(focus)], COLORS.ACCENT);
    }
}

const Font& ChoiceGame::_study_line_font(int size) {
    if (!study_line_font_ || study_line_font_->size() != size) {
        study_line_font_.emplace(load_ui_font(size));
    }
    return *study_line_font_;
}

void ChoiceGame::_draw_study_screen() {
    const int H = SCREEN_HEIGHT;
    const int TL = static_cast<int>(FONT_SIZE_MEDIUM * 1.6);
    const int HL = static_cast<int>(FONT_SIZE_SMALL * 1.8);
    const StudyScreen& study = study_screens[static_cast<size_t>(study_index)];
    const LevelInfo info = level_manager->get_level_info();
    const LanguageManager& lang = *language_manager;
    UIRenderer& ui = *ui_renderer;

    ui.draw_top_bar(
        {lang.get_text("level") + " " + std::to_string(info.level)}, lang.get_text("study_now"),
        Lines{std::to_string(study_index + 1) + " / " + std::to_string(study_screens.size())});

    const Rect board{board_rect.x, 130, board_rect.w, H - 130 - 110};
    draw_panel(screen, board, COLORS.WHITE, COLORS.PANEL_BORDER, 24);

    SDL_Surface* icon = study.image.empty() ? nullptr : load_icon(study.image, 260);
    const int used = 52 + (study.title.empty() ? 0 : TL) + (icon != nullptr ? icon->h + 14 : 0);
    const int room = board.h - used;

    int line_size = FONT_SIZE_MEDIUM;
    int line_step = TL + 4;
    const int count = static_cast<int>(study.lines.size());
    if (count > 0 && line_step * count > room) {
        // Rounded down, also when the room is negative.
        const int per_line = static_cast<int>(std::floor(static_cast<double>(room) / count));
        line_step = std::max(static_cast<int>(FONT_SIZE_SMALL * 1.25), per_line);
        line_size = std::max(FONT_SIZE_SMALL, static_cast<int>(line_step / 1.5));
    }
    const Font& line_font = _study_line_font(line_size);

    int y = board.y + 26;
    if (!study.title.empty()) {
        const Rect row{board.x + 24, y, board.w - 48, TL};
        _draw_center_text(row, study.title, ui.font_medium, FONT_SIZE_MEDIUM, 800);
        y = row.bottom() + 10;
    }
    if (icon != nullptr) {
        blit_at(screen, icon, board.centerx() - icon->w / 2, y);
        y += icon->h + 14;
    }
    for (const std::string& line : study.lines) {
        const Rect row{board.x + 30, y, board.w - 60, line_step};
        if (!line.empty()) {
            _draw_center_text(row, line, line_font, line_size, 800);
        }
        y += line_step;
    }
    const Rect hint{board.x, board.bottom() + 16, board.w, HL};
    _draw_center_text(hint, lang.get_text("study_continue"), ui.font_small, FONT_SIZE_SMALL, 700);
}

}  // namespace hwirodam
