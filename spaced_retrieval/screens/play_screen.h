// The play screen's layout: the board with the prompt and one button per
// option, fitted to the window the game picked; the content blocks the page
// draws its texts from, and the pictures. The engine draws the screen with
// them (choice_engine_play.cpp).
#pragma once

#include "../shared/types.h"
#include "family/fact_fit.h"

#include <SDL.h>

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

// Smoothly scaled picture from assets/icons, cached per (file, max size),
// failures included, for the whole process.
SDL_Surface* load_icon(const std::string& file_name, int max_size);

// A family fact's photo (its kept PNG) fitted within `max_side`, cached
// for a few photos at a time; nullptr when it does not decode.
SDL_Surface* fact_photo_picture(const std::string& png, int max_side);

// The numbers of the layout at 900 high, and how far each may give way on a
// lower window.
namespace play_layout_values {
inline constexpr int BOARD_TOP = 130;
inline constexpr int BOARD_HEIGHT = 280;
inline constexpr int BOARD_MAX_WIDTH = 1120;
// The board leaves at least this much of the width beside it, both sides together.
inline constexpr int BOARD_SIDE_ROOM = 80;
inline constexpr int BOARD_RADIUS = 24;
inline constexpr int PROMPT_INSET = 28;
// On a low window the prompt comes nearer the board's edge, never nearer than this.
inline constexpr int PROMPT_MIN_INSET = 12;
// The board never gets too low for this many prompt lines.
inline constexpr int PROMPT_LINES = 2;
inline constexpr int OPTIONS_GAP_ABOVE = 26;
inline constexpr int OPTION_GAP = 24;
// Kept free below the option area when the button height is worked out.
inline constexpr int OPTIONS_BOTTOM_ROOM = 64;
inline constexpr int OPTION_MIN_HEIGHT = 88;
// An option label's text block: the button's own padding and lines, which no
// other text of the play screen has. The page learns the pair from the game
// to tell the options from the other texts.
inline constexpr int OPTION_LABEL_PADDING_X = 14;
inline constexpr int OPTION_LABEL_PADDING_Y = 8;
inline constexpr double OPTION_LABEL_LINE_HEIGHT = 1.15;
inline constexpr int OPTION_MAX_HEIGHT = 126;
// Below the last button at 900 high; the least room it may shrink to.
inline constexpr int BOTTOM_MARGIN = 40;
inline constexpr int MIN_BOTTOM_MARGIN = 12;
inline constexpr int MIN_GAP = 12;
// A button never gets lower than this many times the medium font size.
inline constexpr double OPTION_MIN_FONT_FACTOR = 1.6;
inline constexpr int OPTION_RADIUS = 18;
// The outline of the right option shown after a miss.
inline constexpr int MARKED_OUTLINE = 8;
inline constexpr int PICTURE_OPTION_OUTLINE = 3;
inline constexpr int PICTURE_INSET = 16;
inline constexpr int PROMPT_PICTURE_MAX = 300;
inline constexpr int PROMPT_PICTURE_ROOM = 24;

// The per-trial study panel and its hint, below the board.
inline constexpr int STUDY_PANEL_GAP = 26;
inline constexpr double STUDY_PANEL_FONT_FACTOR = 2.2;
inline constexpr int STUDY_PANEL_RADIUS = 18;
inline constexpr int STUDY_HINT_GAP = 18;
inline constexpr double HINT_FONT_FACTOR = 1.8;

// The level's study screen.
inline constexpr int STUDY_BOARD_BOTTOM_ROOM = 110;
inline constexpr double STUDY_ROW_FONT_FACTOR = 1.6;
inline constexpr int STUDY_ROW_EXTRA = 4;
inline constexpr int STUDY_FIXED_ROOM = 52;
inline constexpr int STUDY_PICTURE_MAX = 260;
inline constexpr int STUDY_PICTURE_GAP = 14;
inline constexpr int STUDY_CONTENT_TOP = 26;
inline constexpr int STUDY_TITLE_INSET = 24;
inline constexpr int STUDY_TITLE_GAP = 10;
inline constexpr int STUDY_LINE_INSET = 30;
inline constexpr int STUDY_HINT_TOP_GAP = 16;
inline constexpr double STUDY_MIN_STEP_FONT_FACTOR = 1.25;
inline constexpr double STUDY_STEP_PER_SIZE = 1.5;
// A family photo on the study screen: at most the pictures' size, and at
// most this share of the board on a low window.
inline constexpr double STUDY_PHOTO_BOARD_SHARE = 0.4;
// Between a photo and the question beside it.
inline constexpr int PHOTO_PROMPT_GAP = 20;
}  // namespace play_layout_values

struct PlayLayout {
    Rect board;
    Rect prompt;
    std::vector<Rect> options;
};

// At 900 high the layout of the worked example; below it the board gives
// way first (down to `prompt_lines` lines of `prompt_line` pixels), then the
// gaps, the bottom margin and the buttons, so that every button lies wholly
// inside the window with room to spare.
PlayLayout play_layout(int width, int height, int option_count, int columns, int medium_font_size,
                       int prompt_line);

// The level's study screen on the trial board's columns: its board, the
// title's row, and the rows of its lines with the font size they are drawn
// in, which shrinks when many lines would not fit.
struct StudyLayout {
    Rect board;
    Rect title_row;  // nothing when there is no title
    int picture_top = 0;
    int lines_top = 0;
    int line_x = 0;
    int line_w = 0;
    int line_step = 0;
    int line_size = 0;
};
StudyLayout study_layout(int screen_height, int board_x, int board_w, int medium_font_size,
                         int small_font_size, bool has_title, int picture_h, int line_count);

// The largest side of a family photo on the study screen of this height.
int study_photo_side(int screen_height);
// The question's room split for a photo: the photo a square at its left,
// as high as the room, the text to its right.
struct PhotoBeside {
    Rect photo;
    Rect prompt;
};
PhotoBeside photo_beside(const Rect& prompt);

// The room a family fact's texts get on a window of this size, laid out as
// the study screen and the trial screen lay them out, with room for a photo
// or without. `medium_line` is the line size of the medium font at that height.
FactFitBoxes fact_fit_boxes(int width, int height, int option_columns, int medium_line,
                            bool photo = false);
// The windows a fact must fit: the narrowest the game picks, at the lowest
// height and at the tallest (whose fonts are the largest).
std::vector<FactFitBoxes> fact_fit_windows(int option_columns, bool photo = false);

}  // namespace hwirodam
