// The play screen's layout, the content blocks' values and the picture loader.
#include "screens/play_screen.h"

#include "../shared/surface_draw.h"
#include "constants.h"
#include "family/fact_photo.h"
#include "levels.h"
#include "platform_utils.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace hwirodam {

namespace L = play_layout_values;

// ---- Layout ----------------------------------------------------------------

namespace {

// Rounds up for the non-negative counts used here: 5 options in 2 columns need 3 rows. A divisor
// of zero or less gives 0 instead of dividing.
int ceil_div(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// Takes up to `wanted` from `value`, never below `floor`; returns what it took.
int give_way(int& value, int floor, int wanted) {
    // A value already under its floor is left as it is, since the difference is then negative and
    // clamps to 0. The inner max keeps the clamp's upper bound from falling below its lower one,
    // which std::clamp does not allow; a negative `wanted` therefore takes nothing.
    const int taken = std::clamp(value - floor, 0, std::max(0, wanted));
    value -= taken;
    return taken;
}

}  // namespace

// Starts from the full-size numbers and shrinks them in a fixed order until the bottom row and its
// margin fit. With a window of 1280 by 900, 4 options and 2 columns, the board is 1120 wide at x
// 80, each button is 548 wide, and the height worked out as 201 is clamped to 126. The content
// then ends at 712, so nothing has to shrink.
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
    // Reads the current values by reference, so each call sees what the steps before it have
    // already taken. A negative result is room to spare.
    const auto overflow = [&] {
        const int bottom = L::BOARD_TOP + board_h + gap_above + rows * button_h + (rows - 1) * gap;
        return bottom + margin - height;
    };

    // Each step gives way only as far as the window is still too low.
    const int text_h = L::PROMPT_LINES * std::max(0, prompt_line);
    // At 600 high with 2 rows and a prompt line of 40, the buttons sit at their 88 minimum and the
    // overflow is 76. The board may fall from 280 to 136, so it becomes 204 and every later step
    // finds nothing to do.
    give_way(board_h, 2 * L::PROMPT_INSET + text_h, overflow());
    if (overflow() > 0) {
        // The prompt comes nearer the board's edge before the gaps close.
        const int min_board = 2 * L::PROMPT_MIN_INSET + text_h;
        give_way(board_h, min_board, overflow());
        // The inset follows the lowered board so that the text height still fits between its
        // edges: a board of 116 around 80 of text leaves 18 above and below.
        inset = std::max(L::PROMPT_MIN_INSET, (board_h - text_h) / 2);
    }
    give_way(gap_above, L::MIN_GAP, overflow());
    if (rows > 1 && overflow() > 0) {
        // Each pixel off the gap is gained once per space between rows, hence the division,
        // rounded up so that nothing is left over: 5 too many over 3 rows takes 3 from each of the
        // 2 gaps.
        give_way(gap, L::MIN_GAP, ceil_div(overflow(), rows - 1));
    }
    give_way(margin, L::MIN_BOTTOM_MARGIN, overflow());
    if (overflow() > 0) {
        // The buttons shrink last, and their floor follows the font so that a label keeps its
        // room: a medium size of 28 gives 45. This floor may lie below OPTION_MIN_HEIGHT, which
        // bounds only the starting height.
        const int min_button =
            static_cast<int>(std::ceil(L::OPTION_MIN_FONT_FACTOR * medium_font_size));
        give_way(button_h, min_button, ceil_div(overflow(), rows));
    }

    PlayLayout layout;
    layout.board = Rect{bx, L::BOARD_TOP, bw, board_h};
    layout.prompt =
        Rect{bx + inset, L::BOARD_TOP + inset, std::max(0, bw - 2 * inset), board_h - 2 * inset};
    const int first_top = L::BOARD_TOP + board_h + gap_above;
    // Options fill row by row, from left to right: with 2 columns, index 5 lands in the third row,
    // second column. The list keeps the options' own order, so a rectangle's index is its option's
    // index.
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
    // Takes everything but the lines off the board's height. At 900 high the board is 660; with a
    // medium size of 30 and a title but no picture, 100 is used and 560 is left for the lines.
    const int used = L::STUDY_FIXED_ROOM + (has_title ? TL : 0) +
                     (picture_h > 0 ? picture_h + L::STUDY_PICTURE_GAP : 0);
    const int room = board.h - used;

    out.line_size = medium_font_size;
    out.line_step = TL + L::STUDY_ROW_EXTRA;
    // The count is tested first, so the division below never meets zero. With 560 of room and a
    // normal step of 52, 10 lines fit as they are, while 16 lines come down to a step of 35 and a
    // font size of 23. The small font sets the floor for both.
    if (line_count > 0 && out.line_step * line_count > room) {
        // Rounded down, also when the room is negative.
        const int per_line = static_cast<int>(std::floor(static_cast<double>(room) / line_count));
        out.line_step =
            std::max(static_cast<int>(small_font_size * L::STUDY_MIN_STEP_FONT_FACTOR), per_line);
        out.line_size =
            std::max(small_font_size, static_cast<int>(out.line_step / L::STUDY_STEP_PER_SIZE));
    }

    // From here `y` runs down the board past each part that is present. Without a picture,
    // `picture_top` and `lines_top` are the same.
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

// Repeats the board height that `study_layout` works out, so the two must change together. At 900
// high the share gives 264 and the cap of 260 wins; at 700 high it gives 184.
int study_photo_side(int screen_height) {
    const int board_h = screen_height - L::BOARD_TOP - L::STUDY_BOARD_BOTTOM_ROOM;
    return std::max(
        1, std::min(L::STUDY_PICTURE_MAX, static_cast<int>(board_h * L::STUDY_PHOTO_BOARD_SHARE)));
}

PhotoBeside photo_beside(const Rect& prompt) {
    // The photo takes at most a third of the width, so the question keeps the larger part. A room
    // of 1064 by 224 gives a square of 224 and leaves 820 for the text after the gap.
    const int side = std::max(0, std::min(prompt.h, prompt.w / 3));
    return {Rect{prompt.x, prompt.y, side, side},
            Rect{prompt.x + side + L::PHOTO_PROMPT_GAP, prompt.y,
                 std::max(0, prompt.w - side - L::PHOTO_PROMPT_GAP), prompt.h}};
}

FactFitBoxes fact_fit_boxes(int width, int height, int option_columns, int medium_line,
                            bool photo) {
    const FontSizes sizes = font_sizes_for(height);
    const PlayLayout play =
        play_layout(width, height, OPTION_COUNT, option_columns, sizes.medium, medium_line);
    // The study screen as the generator builds it, for any fact: the
    // sentence first, then the rows until the next text.
    std::mt19937_64 engine(0);
    // Only the shape of the generated study screen is read, its title and which lines are empty,
    // so placeholder texts and a fixed seed are enough. Asking the real generator keeps this
    // measure in step with what is later shown.
    LevelManager probe({FactEntry{"-", "-", "-", {}}}, {}, engine);
    probe.start_level(0);
    const StudyScreen& screen = probe.study_screens.front();
    int rows = 1;
    // Counts the sentence's own line and the empty ones after it, which it may wrap into: a text,
    // two empty lines and another text give 3. It stays 1 when there are no lines at all.
    while (rows < static_cast<int>(screen.lines.size()) &&
           screen.lines[static_cast<std::size_t>(rows)].empty()) {
        ++rows;
    }
    const StudyLayout study = study_layout(
        height, play.board.x, play.board.w, sizes.medium, sizes.small, !screen.title.empty(),
        photo ? study_photo_side(height) : 0, static_cast<int>(screen.lines.size()));

    FactFitBoxes boxes;
    boxes.sentence_font_size = study.line_size;
    boxes.sentence_width = study.line_w;
    boxes.sentence_row_height = study.line_step;
    boxes.sentence_rows = rows;
    boxes.medium_font_size = sizes.medium;
    boxes.prompt_width = photo ? photo_beside(play.prompt).prompt.w : play.prompt.w;
    boxes.prompt_lines = L::PROMPT_LINES;
    boxes.option_width = play.options.empty() ? 0 : play.options.front().w;
    return boxes;
}

std::vector<FactFitBoxes> fact_fit_windows(int option_columns, bool photo) {
    std::vector<FactFitBoxes> windows;
    for (int height : {MIN_SCREEN_HEIGHT, MAX_SCREEN_HEIGHT}) {
        // The line size is measured on the font itself, because it decides how far the board, and
        // with it the prompt, may shrink.
        const int medium_line = load_ui_font(font_sizes_for(height).medium).line_size();
        windows.push_back(
            fact_fit_boxes(MIN_SCREEN_WIDTH, height, option_columns, medium_line, photo));
    }
    return windows;
}

// ---- Content blocks and colours ---------------------------------------------

const StyleValue* WebContentBlock::find(const std::string& key) const {
    // The first match wins if a key appears twice. The pointer leads into `style` and is good only
    // until that list changes.
    for (const auto& [name, value] : style) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

std::string _css_color(Color value) {
    // Room for the hash sign, six hex digits and the closing null. Red 255, green 128, blue 0
    // gives #ff8000.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", value.r, value.g, value.b);
    return buffer;
}

std::string _css_color(const CssColorInput& value) {
    // A colour value takes precedence over the text when both are set.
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
    // A size of zero is turned away here because the scale below divides by both sides.
    if (!image || image->w <= 0 || image->h <= 0) {
        return nullptr;
    }
    // The 1.0 means a small picture is never enlarged. A 400 by 200 picture with a limit of 100
    // scales by 0.25 to 100 by 50.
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

// The returned surface belongs to the list kept here: the caller must not free it, nor hold it
// past later calls, since a newer photo can push it out. A photo that fails to decode is kept as
// null, so it is not decoded again while its entry lasts.
SDL_Surface* fact_photo_picture(const std::string& png, int max_side) {
    struct Kept {
        std::string png;
        int max_side;
        SurfacePtr picture;
    };
    // A session shows at most two facts in training; a few more for the
    // caregiver's preview.
    static std::vector<Kept> kept;
    for (const Kept& k : kept) {
        if (k.max_side == max_side && k.png == png) return k.picture.get();
    }
    PhotoRead read = read_photo_bytes(png);
    SurfacePtr picture = std::move(read.picture);
    if (picture && (picture->w > max_side || picture->h > max_side)) {
        const double scale = std::min(static_cast<double>(max_side) / picture->w,
                                      static_cast<double>(max_side) / picture->h);
        // Rounding to the nearest keeps the longer side from ending a pixel short of the limit
        // through floating-point error: 1200 by 900 within 260 becomes 260 by 195.
        const int w = std::max(1, static_cast<int>(std::lround(picture->w * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(picture->h * scale)));
        picture = smooth_scale(picture.get(), w, h);
    }
    // Makes room before adding, so at most 8 are held. The oldest entry goes, however recently it
    // was used, because a hit does not move its entry.
    if (kept.size() >= 8) kept.erase(kept.begin());
    kept.push_back({png, max_side, std::move(picture)});
    return kept.back().picture.get();
}

SDL_Surface* load_icon(const std::string& file_name, int max_size) {
    auto& cache = image_cache();
    const auto key = std::make_pair(file_name, max_size);
    // Testing for the entry rather than the pointer is what tells a stored failure, a null
    // picture, from a file not tried yet.
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second.get();
    }
    SurfacePtr image = load_scaled_icon(file_name, max_size);
    // The raw pointer is taken before the move, which leaves `image` empty. The cache owns the
    // surface, so callers must not free it.
    SDL_Surface* result = image.get();
    cache.emplace(key, std::move(image));
    return result;
}

}  // namespace hwirodam
