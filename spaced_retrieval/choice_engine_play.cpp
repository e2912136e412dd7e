// The engine's drawing of the play screen: the study screen and the trial
// screen on the layout of screens/play_screen, the content blocks the
// browser build records instead of texts, and the caregiver's preview.
#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "choice_engine.h"
#include "levels.h"
#include "platform_utils.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace hwirodam {

namespace L = play_layout_values;

// ---- Drawing -----------------------------------------------------------------

void ChoiceGame::_layout(int option_count) {
    // The rectangles are worked out once here and kept in run_, where the drawing code and
    // _toast_room() read them. They fit one option count only, so this has to run again before
    // drawing a trial with a different number of options. The prompt and option boxes are sized
    // from the medium font, the one they are drawn in.
    PlayLayout layout =
        play_layout(SCREEN_WIDTH, SCREEN_HEIGHT, option_count, params.OPTION_COLUMNS,
                    FONT_SIZE_MEDIUM, ui_renderer->medium_line);
    run_.board_rect = layout.board;
    run_.prompt_rect = layout.prompt;
    run_.option_rects = std::move(layout.options);
}

// ---- Content blocks ----------------------------------------------------------

void ChoiceGame::_reset_web_content_blocks() {
    // Drawing only appends blocks, so without this reset the texts of one draw would pile up on
    // those of the draw before. The photo rectangle goes with them, because a screen without a
    // photo never overwrites it.
    _web_content_blocks.clear();
    _web_photo.reset();
}

void ChoiceGame::_add_web_content_block(const Rect& rect, const std::string& text,
                                        std::vector<std::pair<std::string, StyleValue>> style) {
    // Empty texts are dropped here so that callers can pass a label without checking it first, as
    // the option loop does.
    if (!options.record_web_blocks || text.empty()) {
        return;
    }
    WebContentBlock block{rect.x, rect.y, rect.w, rect.h, text, std::move(style)};
    _web_content_blocks.push_back(std::move(block));
}

// Hands out a copy, so the caller's list stays whole when the next reset clears the member.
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

// Text is either recorded or drawn, never both. The recorded block uses font_size and weight and
// ignores the font, while the drawn text uses the font alone, so callers must pass a font and a
// size that match or the two outputs will differ.
void ChoiceGame::_draw_center_text(const Rect& rect, const std::string& text, const Font& font,
                                   int font_size, int weight) {
    if (options.record_web_blocks) {
        _add_web_content_block(rect, text, block_style(font_size, weight, 16, 10, 1.25));
        return;
    }
    draw_wrapped_text(screen, text, font, COLORS.BLACK, rect);
}

void ChoiceGame::_draw_gameplay() {
    // Study screens take the whole frame. The current trial is not looked at until they are over.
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

    // The prompt area takes the first that applies: the trial's image, then its photo with the
    // prompt beside it, then the prompt alone. A trial with an image never gets as far as its
    // photo.
    if (!trial->image.empty()) {
        // The icon size is capped by the board's height less some room, so that a short board does
        // not get a picture taller than itself.
        SDL_Surface* icon =
            load_icon(trial->image,
                      std::min(L::PROMPT_PICTURE_MAX, run_.board_rect.h - L::PROMPT_PICTURE_ROOM));
        if (icon != nullptr) {
            blit_centered(screen, icon, run_.board_rect.centerx(), run_.board_rect.centery());
        } else if (!options.record_web_blocks) {
            draw_wrapped_text(screen, trial->prompt, ui.font_medium, COLORS.BLACK,
                              run_.prompt_rect);
        }
    } else if (SDL_Surface* photo =
                   trial->photo.empty()
                       ? nullptr
                       : fact_photo_picture(trial->photo, photo_beside(run_.prompt_rect).photo.h)) {
        // The face beside the question it is asked of.
        const PhotoBeside beside = photo_beside(run_.prompt_rect);
        blit_centered(screen, photo, beside.photo.centerx(), beside.photo.centery());
        // Keeps the photo's top left corner and size, derived from the centre it is drawn around:
        // a photo 100 wide centred on x 300 starts at x 250.
        _web_photo = Rect{beside.photo.centerx() - photo->w / 2,
                          beside.photo.centery() - photo->h / 2, photo->w, photo->h};
        _draw_center_text(beside.prompt, trial->prompt, ui.font_medium, FONT_SIZE_MEDIUM);
    } else {
        _draw_center_text(run_.prompt_rect, trial->prompt, ui.font_medium, FONT_SIZE_MEDIUM);
    }

    if (run_.study_phase) {
        // The answer panel hangs below the board and the hint below the panel, each placed from
        // the bottom of the one above. The branch returns early, so no options, mark or focus ring
        // appear while the answer is being studied.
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

    // One filled list of option images turns every option of the trial into a picture panel. An
    // option whose picture is missing or fails to load stays an empty panel and gets no text
    // label.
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
        // There can be more rectangles than labels. A spare one gets an empty label, which the
        // block recorder then drops.
        const std::string label = i < trial->options.size() ? trial->options[i] : std::string();
        // When blocks are recorded the button is drawn blank, because the label goes out as a
        // block over the same rectangle and would otherwise show twice.
        draw_button(screen, rect, options.record_web_blocks ? std::string() : label, ui.font_medium,
                    COLORS.WHITE, COLORS.PANEL_BORDER, COLORS.BLACK);
        _add_web_content_block(rect, label,
                               block_style(FONT_SIZE_MEDIUM, 800, L::OPTION_LABEL_PADDING_X,
                                           L::OPTION_LABEL_PADDING_Y, L::OPTION_LABEL_LINE_HEIGHT));
    }

    // Drawn before the focus ring, so the ring ends up on top when both fall on the same option.
    _draw_marked_option();
    if (!run_.option_rects.empty()) {
        // The focus index may lie outside this trial's options: with four of them, 7 becomes 3 and
        // -1 becomes 0. The check for an empty list must stay, since std::clamp is undefined when
        // the upper bound, here -1, is below the lower.
        const int focus = std::clamp(run_.keyboard_focus_index, 0,
                                     static_cast<int>(run_.option_rects.size()) - 1);
        draw_rect_focus(screen, run_.option_rects[static_cast<size_t>(focus)], COLORS.ACCENT);
    }
}

void ChoiceGame::_draw_preview(const FamilyFact& fact, bool question) {
    // The play screen itself, for a level of the draft alone: the run's
    // level and screen are set aside for this one draw and put back after.
    std::mt19937_64 engine(0);
    // The generator starts from the same seed on each call, so redrawing an unchanged draft does
    // not reshuffle its preview.
    std::unique_ptr<LevelManager> preview = std::make_unique<LevelManager>(
        std::vector<FactEntry>{to_fact_entry(fact)}, FILLERS, engine);
    preview->start_level(0);
    if (question) {
        // Moves to the first trial that asks about the draft itself rather than a filler. Index
        // and trial are set together because the manager holds both. If no trial is a target, the
        // preview stays where start_level() left it.
        for (size_t i = 0; i < preview->trials.size(); ++i) {
            if (preview->trials[i].is_target) {
                preview->current_trial_index = static_cast<int>(i);
                preview->current_trial = preview->trials[i];
                break;
            }
        }
    }
    // A copy, not a move, since drawing goes on reading the rest of run_.
    RunState saved = run_;
    // From here on the local pointer owns the real level manager, and the member holds the
    // preview's until the swap is undone.
    std::swap(level_manager, preview);
    // Restoring in a destructor covers every way out, an exception from layout or drawing
    // included. It must be declared after the saved state and the preview pointer: locals are
    // destroyed in reverse order, so both are still alive when it runs.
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
    // The study screen is drawn from run_, not from the manager, so the preview's screens have to
    // be copied over.
    run_.study_screens = level_manager->study_screens;
    // For a question the index is set one past the last screen, such as 3 when the screens are 0
    // to 2, so that no study screen is left and the trial is drawn.
    run_.study_index = question ? static_cast<int>(run_.study_screens.size()) : 0;
    run_.study_phase = false;
    // A mark or focus left from the real run would point into the preview's options.
    run_.marked_option = -1;
    run_.keyboard_focus_index = 0;
    const std::optional<Trial> trial = level_manager->get_current_trial();
    // Has to follow the swap, as the option count comes from the preview's trial. The rectangles
    // it overwrites come back with the saved state.
    _layout(trial ? static_cast<int>(trial->options.size()) : 0);
    _draw_gameplay();
}

void ChoiceGame::_draw_marked_option() {
    // -1 means no option is marked. The upper check covers an index that does not fit the options
    // now laid out.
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
    // Options are kept clear only while they are on screen. During study their rectangles are
    // still in run_ but nothing is drawn there.
    if (!level_study_active() && !run_.study_phase) {
        room.keep_clear = run_.option_rects;
    }
    room.free_area = run_.board_rect;
    return room;
}

const Font& ChoiceGame::_study_line_font(int size) {
    // Holds a single font and loads again only when the size changes. The returned reference
    // points into that one slot, so a call with another size replaces the font behind it.
    if (!study_line_font_ || study_line_font_->size() != size) {
        study_line_font_.emplace(load_ui_font(size));
    }
    return *study_line_font_;
}

void ChoiceGame::_draw_study_screen() {
    const int HL = static_cast<int>(FONT_SIZE_SMALL * L::HINT_FONT_FACTOR);
    // The index is not checked here, so call this only while level_study_active() holds, as
    // _draw_gameplay() does.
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
    // The photo is tried when the screen names no image or when its icon did not load.
    if (icon == nullptr && !study.photo.empty()) {
        icon = fact_photo_picture(study.photo, study_photo_side(SCREEN_HEIGHT));
    }
    // The picture must be loaded before this call, because the layout needs its real height. A
    // height of 0 stands for no picture.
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
        if (study.image.empty()) {
            _web_photo = Rect{board.centerx() - icon->w / 2, layout.picture_top, icon->w, icon->h};
        }
    }
    int y = layout.lines_top;
    for (const std::string& line : study.lines) {
        const Rect row{layout.line_x, y, layout.line_w, layout.line_step};
        if (!line.empty()) {
            _draw_center_text(row, line, line_font, layout.line_size, 800);
        }
        // Blank lines advance too, since the layout counted them: with a step of 40 from 200, the
        // third line sits at 280 even if the second is empty.
        y += layout.line_step;
    }
    // Placed from the study layout's own board, whose height can differ from the trial board in
    // run_.
    const Rect hint{board.x, board.bottom() + L::STUDY_HINT_TOP_GAP, board.w, HL};
    _draw_center_text(hint, lang.get_text("study_continue"), ui.font_small, FONT_SIZE_SMALL, 700);
}

}  // namespace hwirodam
