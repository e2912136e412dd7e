// The play screen: its layout, the study screen and the trial screen, the
// browser build's content blocks and the picture loader.
#include "screens/play_screen.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "choice_engine.h"
#include "levels.h"
#include "platform_utils.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace hwirodam {

namespace L = play_layout_values;

// ---- Layout ----------------------------------------------------------------

namespace {

int ceil_div(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// Takes up to `wanted` from `value`, never below `floor`; returns what it took.
int give_way(int& value, int floor, int wanted) {
    const int taken = std::clamp(value - floor, 0, std::max(0, wanted));
    value -= taken;
    return taken;
}

}  // namespace

PlayLayout play_layout(int width, int height, int option_count, int columns, int medium_font_size,
                       int prompt_line) {
    const int C = std::max(1, columns);
    const int count = std::max(0, option_count);
    const int rows = std::max(1, ceil_div(count, C));

    const int bw = std::max(0, std::min(L::BOARD_MAX_WIDTH, width - L::BOARD_SIDE_ROOM));
    const int bx = (width - bw) / 2;
    const int button_w = static_cast<int>(static_cast<double>(bw - L::OPTION_GAP * (C - 1)) / C);
    const int available = height - (L::BOARD_TOP + L::BOARD_HEIGHT) - L::OPTIONS_BOTTOM_ROOM;
    int button_h =
        static_cast<int>(static_cast<double>(available - L::OPTION_GAP * (rows - 1)) / rows);
    button_h = std::clamp(button_h, L::OPTION_MIN_HEIGHT, L::OPTION_MAX_HEIGHT);

    int board_h = L::BOARD_HEIGHT;
    int inset = L::PROMPT_INSET;
    int gap_above = L::OPTIONS_GAP_ABOVE;
    int gap = L::OPTION_GAP;
    int margin = L::BOTTOM_MARGIN;
    const auto overflow = [&] {
        const int bottom = L::BOARD_TOP + board_h + gap_above + rows * button_h + (rows - 1) * gap;
        return bottom + margin - height;
    };

    // Each step gives way only as far as the window is still too low.
    const int text_h = L::PROMPT_LINES * std::max(0, prompt_line);
    give_way(board_h, 2 * L::PROMPT_INSET + text_h, overflow());
    if (overflow() > 0) {
        // The prompt comes nearer the board's edge before the gaps close.
        const int min_board = 2 * L::PROMPT_MIN_INSET + text_h;
        give_way(board_h, min_board, overflow());
        inset = std::max(L::PROMPT_MIN_INSET, (board_h - text_h) / 2);
    }
    give_way(gap_above, L::MIN_GAP, overflow());
    if (rows > 1 && overflow() > 0) {
        give_way(gap, L::MIN_GAP, ceil_div(overflow(), rows - 1));
    }
    give_way(margin, L::MIN_BOTTOM_MARGIN, overflow());
    if (overflow() > 0) {
        const int min_button =
            static_cast<int>(std::ceil(L::OPTION_MIN_FONT_FACTOR * medium_font_size));
        give_way(button_h, min_button, ceil_div(overflow(), rows));
    }

    PlayLayout layout;
    layout.board = Rect{bx, L::BOARD_TOP, bw, board_h};
    layout.prompt =
        Rect{bx + inset, L::BOARD_TOP + inset, std::max(0, bw - 2 * inset), board_h - 2 * inset};
    const int first_top = L::BOARD_TOP + board_h + gap_above;
    for (int i = 0; i < count; ++i) {
        const int r = i / C;
        const int c = i % C;
        layout.options.push_back(
            Rect{bx + c * (button_w + gap), first_top + r * (button_h + gap), button_w, button_h});
    }
    return layout;
}

StudyLayout study_layout(int screen_height, int board_x, int board_w, int medium_font_size,
                         int small_font_size, bool has_title, int picture_h, int line_count) {
    const int TL = static_cast<int>(medium_font_size * L::STUDY_ROW_FONT_FACTOR);
    StudyLayout out;
    out.board = Rect{board_x, L::BOARD_TOP, board_w,
                     screen_height - L::BOARD_TOP - L::STUDY_BOARD_BOTTOM_ROOM};
    const Rect& board = out.board;
    const int used = L::STUDY_FIXED_ROOM + (has_title ? TL : 0) +
                     (picture_h > 0 ? picture_h + L::STUDY_PICTURE_GAP : 0);
    const int room = board.h - used;

    out.line_size = medium_font_size;
    out.line_step = TL + L::STUDY_ROW_EXTRA;
    if (line_count > 0 && out.line_step * line_count > room) {
        // Rounded down, also when the room is negative.
        const int per_line = static_cast<int>(std::floor(static_cast<double>(room) / line_count));
        out.line_step =
            std::max(static_cast<int>(small_font_size * L::STUDY_MIN_STEP_FONT_FACTOR), per_line);
        out.line_size =
            std::max(small_font_size, static_cast<int>(out.line_step / L::STUDY_STEP_PER_SIZE));
    }

    int y = board.y + L::STUDY_CONTENT_TOP;
    if (has_title) {
        out.title_row =
            Rect{board.x + L::STUDY_TITLE_INSET, y, board.w - 2 * L::STUDY_TITLE_INSET, TL};
        y = out.title_row.bottom() + L::STUDY_TITLE_GAP;
    }
    out.picture_top = y;
    if (picture_h > 0) y += picture_h + L::STUDY_PICTURE_GAP;
    out.lines_top = y;
    out.line_x = board.x + L::STUDY_LINE_INSET;
    out.line_w = board.w - 2 * L::STUDY_LINE_INSET;
    return out;
}

FactFitBoxes fact_fit_boxes(int width, int height, int option_columns, int medium_line) {
    const FontSizes sizes = font_sizes_for(height);
    const PlayLayout play =
        play_layout(width, height, OPTION_COUNT, option_columns, sizes.medium, medium_line);
    // The study screen as the generator builds it, for any fact: the
    // sentence first, then the rows until the next text.
    std::mt19937_64 engine(0);
    LevelManager probe({FactEntry{"-", "-", "-", {}}}, {}, engine);
    probe.start_level(0);
    const StudyScreen& screen = probe.study_screens.front();
    int rows = 1;
    while (rows < static_cast<int>(screen.lines.size()) &&
           screen.lines[static_cast<std::size_t>(rows)].empty()) {
        ++rows;
    }
    const StudyLayout study =
        study_layout(height, play.board.x, play.board.w, sizes.medium, sizes.small,
                     !screen.title.empty(), 0, static_cast<int>(screen.lines.size()));

    FactFitBoxes boxes;
    boxes.sentence_font_size = study.line_size;
    boxes.sentence_width = study.line_w;
    boxes.sentence_row_height = study.line_step;
    boxes.sentence_rows = rows;
    boxes.medium_font_size = sizes.medium;
    boxes.prompt_width = play.prompt.w;
    boxes.prompt_lines = L::PROMPT_LINES;
    boxes.option_width = play.options.empty() ? 0 : play.options.front().w;
    return boxes;
}

std::vector<FactFitBoxes> fact_fit_windows(int option_columns) {
    std::vector<FactFitBoxes> windows;
    for (int height : {MIN_SCREEN_HEIGHT, MAX_SCREEN_HEIGHT}) {
        const int medium_line = load_ui_font(font_sizes_for(height).medium).line_size();
        windows.push_back(fact_fit_boxes(MIN_SCREEN_WIDTH, height, option_columns, medium_line));
    }
    return windows;
}

// ---- Content blocks and colours ---------------------------------------------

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

// ---- Drawing -----------------------------------------------------------------

void ChoiceGame::_layout(int option_count) {
    PlayLayout layout =
        play_layout(SCREEN_WIDTH, SCREEN_HEIGHT, option_count, params.OPTION_COLUMNS,
                    FONT_SIZE_MEDIUM, ui_renderer->medium_line);
    run_.board_rect = layout.board;
    run_.prompt_rect = layout.prompt;
    run_.option_rects = std::move(layout.options);
}

// ---- Content blocks ----------------------------------------------------------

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

    // The family's session has no levels and no set number of questions.
    const Lines left = _family_top_bar()
                           ? Lines{lang.get_text("family_session"),
                                   lang.get_text("question") + " " + std::to_string(info.question)}
                           : Lines{lang.get_text("level") + " " + std::to_string(info.level),
                                   lang.get_text("question") + " " + std::to_string(info.question) +
                                       " / " + std::to_string(info.total_questions)};
    ui.draw_top_bar(left, lang.get_text(run_.study_phase ? "study_now" : "pick_answer"),
                    Lines{lang.get_text("score") + " " + std::to_string(info.score)});

    draw_panel(screen, run_.board_rect, COLORS.WHITE, COLORS.PANEL_BORDER, L::BOARD_RADIUS);

    if (!trial->image.empty()) {
        SDL_Surface* icon =
            load_icon(trial->image,
                      std::min(L::PROMPT_PICTURE_MAX, run_.board_rect.h - L::PROMPT_PICTURE_ROOM));
        if (icon != nullptr) {
            blit_centered(screen, icon, run_.board_rect.centerx(), run_.board_rect.centery());
        } else if (!options.record_web_blocks) {
            draw_wrapped_text(screen, trial->prompt, ui.font_medium, COLORS.BLACK,
                              run_.prompt_rect);
        }
    } else {
        _draw_center_text(run_.prompt_rect, trial->prompt, ui.font_medium, FONT_SIZE_MEDIUM);
    }

    if (run_.study_phase) {
        const Rect panel{run_.board_rect.x, run_.board_rect.bottom() + L::STUDY_PANEL_GAP,
                         run_.board_rect.w,
                         static_cast<int>(FONT_SIZE_MEDIUM * L::STUDY_PANEL_FONT_FACTOR)};
        draw_panel(screen, panel, COLORS.SOFT_BLUE, COLORS.PANEL_BORDER, L::STUDY_PANEL_RADIUS);
        _draw_center_text(panel, trial->study_text, ui.font_medium, FONT_SIZE_MEDIUM);
        const Rect hint{run_.board_rect.x, panel.bottom() + L::STUDY_HINT_GAP, run_.board_rect.w,
                        static_cast<int>(FONT_SIZE_SMALL * L::HINT_FONT_FACTOR)};
        _draw_center_text(hint, lang.get_text("study_continue"), ui.font_small, FONT_SIZE_SMALL,
                          700);
        return;
    }

    const bool picture_options = !trial->option_images.empty();
    for (size_t i = 0; i < run_.option_rects.size(); ++i) {
        const Rect& rect = run_.option_rects[i];
        if (picture_options) {
            draw_panel(screen, rect, COLORS.WHITE, COLORS.PANEL_BORDER, L::OPTION_RADIUS,
                       L::PICTURE_OPTION_OUTLINE);
            if (i < trial->option_images.size() && !trial->option_images[i].empty()) {
                SDL_Surface* icon =
                    load_icon(trial->option_images[i], std::min(rect.w, rect.h) - L::PICTURE_INSET);
                if (icon != nullptr) {
                    blit_centered(screen, icon, rect.centerx(), rect.centery());
                }
            }
            continue;
        }
        const std::string label = i < trial->options.size() ? trial->options[i] : std::string();
        draw_button(screen, rect, options.record_web_blocks ? std::string() : label, ui.font_medium,
                    COLORS.WHITE, COLORS.PANEL_BORDER, COLORS.BLACK);
        _add_web_content_block(rect, label,
                               block_style(FONT_SIZE_MEDIUM, 800, L::OPTION_LABEL_PADDING_X,
                                           L::OPTION_LABEL_PADDING_Y, L::OPTION_LABEL_LINE_HEIGHT));
    }

    _draw_marked_option();
    if (!run_.option_rects.empty()) {
        const int focus = std::clamp(run_.keyboard_focus_index, 0,
                                     static_cast<int>(run_.option_rects.size()) - 1);
        draw_rect_focus(screen, run_.option_rects[static_cast<size_t>(focus)], COLORS.ACCENT);
    }
}

void ChoiceGame::_draw_preview(const FamilyFact& fact, bool question) {
    // The play screen itself, for a level of the draft alone: the run's
    // level and screen are set aside for this one draw and put back after.
    std::mt19937_64 engine(0);
    std::unique_ptr<LevelManager> preview = std::make_unique<LevelManager>(
        std::vector<FactEntry>{to_fact_entry(fact)}, FILLERS, engine);
    preview->start_level(0);
    if (question) {
        for (size_t i = 0; i < preview->trials.size(); ++i) {
            if (preview->trials[i].is_target) {
                preview->current_trial_index = static_cast<int>(i);
                preview->current_trial = preview->trials[i];
                break;
            }
        }
    }
    RunState saved = run_;
    std::swap(level_manager, preview);
    struct PutBack {
        ChoiceGame& game;
        RunState& saved;
        std::unique_ptr<LevelManager>& preview;
        ~PutBack() {
            std::swap(game.level_manager, preview);
            game.run_ = std::move(saved);
            game.drawing_preview_ = false;
        }
    } put_back{*this, saved, preview};
    // The preview shows the family session's screens, top bar and all.
    drawing_preview_ = true;
    run_.study_screens = level_manager->study_screens;
    run_.study_index = question ? static_cast<int>(run_.study_screens.size()) : 0;
    run_.study_phase = false;
    run_.marked_option = -1;
    run_.keyboard_focus_index = 0;
    const std::optional<Trial> trial = level_manager->get_current_trial();
    _layout(trial ? static_cast<int>(trial->options.size()) : 0);
    _draw_gameplay();
}

void ChoiceGame::_draw_marked_option() {
    if (run_.marked_option < 0 ||
        run_.marked_option >= static_cast<int>(run_.option_rects.size())) {
        return;
    }
    // The right answer after a miss: the success colour, outlined thick
    // enough to tell apart from the focus ring at a glance.
    const Rect& rect = run_.option_rects[static_cast<size_t>(run_.marked_option)];
    outline_rounded_rect(screen, rect, COLORS.SUCCESS, L::OPTION_RADIUS, L::MARKED_OUTLINE);
}

ToastRoom ChoiceGame::_toast_room() const {
    ToastRoom room;
    room.next_button = run_.feedback_waits;
    if (!level_study_active() && !run_.study_phase) {
        room.keep_clear = run_.option_rects;
    }
    room.free_area = run_.board_rect;
    return room;
}

const Font& ChoiceGame::_study_line_font(int size) {
    if (!study_line_font_ || study_line_font_->size() != size) {
        study_line_font_.emplace(load_ui_font(size));
    }
    return *study_line_font_;
}

void ChoiceGame::_draw_study_screen() {
    const int HL = static_cast<int>(FONT_SIZE_SMALL * L::HINT_FONT_FACTOR);
    const StudyScreen& study = run_.study_screens[static_cast<size_t>(run_.study_index)];
    const LevelInfo info = level_manager->get_level_info();
    const LanguageManager& lang = *language_manager;
    UIRenderer& ui = *ui_renderer;

    ui.draw_top_bar({_family_top_bar() ? lang.get_text("family_session")
                                       : lang.get_text("level") + " " + std::to_string(info.level)},
                    lang.get_text("study_now"),
                    Lines{std::to_string(run_.study_index + 1) + " / " +
                          std::to_string(run_.study_screens.size())});

    SDL_Surface* icon =
        study.image.empty() ? nullptr : load_icon(study.image, L::STUDY_PICTURE_MAX);
    const StudyLayout layout = study_layout(
        SCREEN_HEIGHT, run_.board_rect.x, run_.board_rect.w, FONT_SIZE_MEDIUM, FONT_SIZE_SMALL,
        !study.title.empty(), icon != nullptr ? icon->h : 0, static_cast<int>(study.lines.size()));
    const Rect& board = layout.board;
    draw_panel(screen, board, COLORS.WHITE, COLORS.PANEL_BORDER, L::BOARD_RADIUS);

    const Font& line_font = _study_line_font(layout.line_size);
    if (!study.title.empty()) {
        _draw_center_text(layout.title_row, study.title, ui.font_medium, FONT_SIZE_MEDIUM, 800);
    }
    if (icon != nullptr) {
        blit_at(screen, icon, board.centerx() - icon->w / 2, layout.picture_top);
    }
    int y = layout.lines_top;
    for (const std::string& line : study.lines) {
        const Rect row{layout.line_x, y, layout.line_w, layout.line_step};
        if (!line.empty()) {
            _draw_center_text(row, line, line_font, layout.line_size, 800);
        }
        y += layout.line_step;
    }
    const Rect hint{board.x, board.bottom() + L::STUDY_HINT_TOP_GAP, board.w, HL};
    _draw_center_text(hint, lang.get_text("study_continue"), ui.font_small, FONT_SIZE_SMALL, 700);
}

}  // namespace hwirodam
