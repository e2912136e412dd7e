/*
 * Works out where the game's screens place their text, buttons and panels, and draws them on an
 * SDL surface. Free functions do the arithmetic from line heights, window size and counts;
 * UIRenderer measures text with its three fonts, calls them and draws at the places they return.
 * Several draw calls first look for a replacement function and run their native version when none
 * is set. A shared flag records whether the surface holds nothing but background: clear() sets it,
 * the native drawing resets it, and the summary overlay reads it to choose how to lay its veil.
 */
#include "ui.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "../shared/utf8.h"
#include "constants.h"
#include "platform_utils.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace hwirodam {

namespace {

// Byte offset of the first character that is not white space.
std::size_t leading_space_end(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        // next_code_point moves next past one whole character, and pos follows only if that was
        // white space. The result therefore falls between characters, and equals s.size() for an
        // empty or all-space line, which wrap_license_lines takes as its sign of a blank line.
        std::size_t next = pos;
        if (!is_unicode_space(next_code_point(s, next))) break;
        pos = next;
    }
    return pos;
}

// Source lines at "\n", "\r\n" or "\r"; a break at the very end adds no line.
std::vector<std::string_view> split_source_lines(std::string_view text) {
    // The views point into text and own nothing, so text must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // "\r\n" is one break, so its "\n" is skipped; otherwise each such break would add a blank
        // line. "a\r\n\r\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Fills each line with as many words as fit, measuring the joined text and not the sum of the
// words. Runs of spaces shrink to one and leading spaces go, since empty pieces are skipped. A
// single word wider than wrap_width is kept whole on its own line.
void wrap_one_line(std::string_view line, const Font& font, int wrap_width,
                   std::vector<std::string>& out) {
    const std::size_t body = leading_space_end(line);
    // For a line whose text starts with "-", the continuation lines are set in by two spaces,
    // level with the words after "- ". The first line gets no indent, because current starts
    // empty.
    const std::string indent = line.substr(body).starts_with('-') ? "  " : "";
    std::string current;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view piece = line.substr(pos, end - pos);
        // For the last piece end is line.size(), so pos becomes size + 1 and stops the loop. A
        // trailing space leaves pos equal to size, which gives one empty piece that is skipped.
        pos = end + 1;
        if (piece.empty()) continue;
        if (current.empty()) {
            current = piece;
            continue;
        }
        std::string candidate = current;
        candidate += ' ';
        candidate += piece;
        if (font.measure(candidate) > wrap_width) {
            out.push_back(std::move(current));
            current = indent;
            current += piece;
        } else {
            current = std::move(candidate);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
}

// Draws `image` with its top-left at (x, y); a missing image draws nothing.
void blit(SDL_Surface* screen, const SurfacePtr& image, int x, int y) {
    if (image) blit_at(screen, image.get(), x, y);
}

// Rounds toward zero, so half(45) is 22. The layouts add halves one by one: two lines of 45 give
// 44, a pixel less than half of 90.
int half(int v) { return v / 2; }

}  // namespace

// A source line that fits keeps its own spacing; only a wider one goes through wrap_one_line,
// which squeezes runs of spaces. Lines of nothing but white space become empty strings, so
// paragraph gaps survive.
std::vector<std::string> wrap_license_lines(const std::string& text, const Font& font,
                                            int wrap_width) {
    std::vector<std::string> display;
    for (std::string_view line : split_source_lines(text)) {
        if (leading_space_end(line) == line.size()) {
            display.emplace_back();
        } else if (font.measure(std::string(line)) <= wrap_width) {
            display.emplace_back(line);
        } else {
            wrap_one_line(line, font, wrap_width, display);
        }
    }
    return display;
}

// ---- Placement -------------------------------------------------------------

Rect place_centered(int w, int h, int cx, int cy) { return Rect{cx - half(w), cy - half(h), w, h}; }

// Title and subtitle are stacked down from the top edge, the other lines up from the bottom edge,
// and each y is the centre of its line. With line heights 60, 40 and 30 on a height of 720, gap is
// 15, title 120, subtitle 185, then from the bottom press_i 665, controls 620, press_space 570 and
// paper_basis 505. What lies between the two groups is the room menu_button_rects shares out.
MenuLayout menu_layout(int large_line, int medium_line, int small_line, int screen_height) {
    MenuLayout m;
    m.gap = std::max(14, half(small_line));
    m.title_y = 90 + half(large_line);
    m.subtitle_y = m.title_y + half(large_line) + m.gap + half(medium_line);
    m.press_i_y = screen_height - 40 - half(small_line);
    m.controls_y = m.press_i_y - (small_line + m.gap);
    m.press_space_y = m.controls_y - (half(small_line) + m.gap + half(medium_line));
    m.paper_basis_y = m.press_space_y - (half(medium_line) + 2 * m.gap + half(small_line));
    return m;
}

// Text equal to its own key counts as no text, so the badge is not drawn with a bare key on it.
bool shows_paper_basis(const std::string& text) { return !text.empty() && text != "paper_basis"; }

// The centre stays at 45 until small_line reaches 76; from there the first term takes over and
// keeps 8 pixels above the line.
int menu_note_y(int small_line) { return std::max(half(small_line) + 8, 45); }

// Shortens text from the middle, dropping one more character at a time until fits accepts the
// result, so that both ends stay readable. If "abcdef" is too long, the first try is "abc...ef".
// When even one character with the dots does not fit, the bare dots are returned untested.
std::string fit_line(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    if (fits(text)) {
        return text;
    }
    // Whole characters only: the cut never splits a UTF-8 sequence.
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        // A length of at least 1 keeps the loop moving if decode_utf8 reports 0.
        const size_t n = std::max<size_t>(1, decode_utf8(text, i, c));
        chars.push_back(text.substr(i, n));
        i += n;
    }
    for (size_t drop = 1; drop < chars.size(); ++drop) {
        const size_t keep = chars.size() - drop;
        // With an odd number of characters to keep, the extra one goes to the head: 5 split into 3
        // and 2.
        const size_t head = (keep + 1) / 2;
        std::string cut;
        for (size_t i = 0; i < head; ++i) {
            cut += chars[i];
        }
        cut += "...";
        for (size_t i = chars.size() - (keep - head); i < chars.size(); ++i) {
            cut += chars[i];
        }
        if (fits(cut)) {
            return cut;
        }
    }
    return "...";
}

// The bar must hold the medium centre line as well as the small rows at the sides. With line
// heights 40 and 30, one row gives max(74, 62) = 74 and two give max(74, 98) = 98.
int top_bar_height(int rows, int medium_line, int small_line) {
    return std::max(medium_line + 34, (small_line + 6) * rows + 26);
}

TopBarLayout top_bar_layout(int left_count, int right_count, int medium_line, int small_line,
                            int screen_width) {
    TopBarLayout t;
    t.line_step = small_line + 6;
    // At least one row is counted, so a bar with no side lines still has its normal height.
    t.rows = std::max({left_count, right_count, 1});
    const int height = top_bar_height(t.rows, medium_line, small_line);
    t.bar = Rect{20, 16, screen_width - 40, height};
    // 13 is half of the 26 that top_bar_height adds to the rows, which leaves the same space above
    // and below them when the rows decide the height.
    t.lines_top = t.bar.top() + 13;
    t.left_x = 44;
    t.right_x = screen_width - 44;
    t.center = Point{half(screen_width), 16 + half(height)};
    // The same limit as in center_line_needs_small_font; the two must change together. A width of
    // 1280 leaves 860.
    t.center_max_width = screen_width - 420;
    return t;
}

bool center_line_needs_small_font(int medium_width, int screen_width) {
    return medium_width > screen_width - 420;
}

// Leaves 24 pixels under a medium line centred here: a height of 720 and a line of 40 give y =
// 676.
Point feedback_center(int medium_line, int screen_width, int screen_height) {
    return Point{half(screen_width), screen_height - half(medium_line) - 24};
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap, such as one
// ending at x = 100 and one starting there. An empty rectangle overlaps nothing.
bool rects_overlap(const Rect& a, const Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.left() < b.right() &&
           b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

namespace {
// The growths stand for the whole width and height, not for one side: the fit test below adds
// TOAST_GROW_W once to the content's width.
constexpr int TOAST_GROW_W = 40;
constexpr int TOAST_GROW_H = 24;
constexpr int TOAST_BUTTON_GAP = 24;
constexpr int TOAST_BUTTON_PAD_W = 56;
constexpr int TOAST_BUTTON_PAD_H = 12;
constexpr int TOAST_STACK_GAP = 8;
constexpr int TOAST_SCREEN_MARGIN = 20;
}  // namespace

// Tries the usual place at the bottom of the screen first. If the toast would cover a keep_clear
// rectangle there, the same arrangement is built again around the centre of free_area. That second
// place is not tested against keep_clear, so the caller must choose a free_area that suits.
ToastLayout feedback_toast_layout(int text_w, int text_h, int label_w, int label_h, int medium_line,
                                  int screen_width, int screen_height, const ToastRoom& room) {
    const Point own = feedback_center(medium_line, screen_width, screen_height);
    const auto place = [&](Point c) {
        ToastLayout t;
        // next_button stays unset here, which is how native_draw_feedback knows to draw no button.
        if (!room.next_button) {
            t.text = place_centered(text_w, text_h, c.x, c.y);
            t.toast = t.text.inflate(TOAST_GROW_W, TOAST_GROW_H);
            return t;
        }
        const int button_w = label_w + TOAST_BUTTON_PAD_W;
        const int button_h = label_h + TOAST_BUTTON_PAD_H;
        const int beside_w = text_w + TOAST_BUTTON_GAP + button_w;
        // A text 600 wide and a label 100 wide make a button of 156 and a content of 600 + 24 +
        // 156 = 780. With the growth that is 820, within the 1240 a window of 1280 allows, so they
        // go side by side.
        if (beside_w + TOAST_GROW_W <= screen_width - 2 * TOAST_SCREEN_MARGIN) {
            // The button beside the text.
            const Rect content = place_centered(beside_w, std::max(text_h, button_h), c.x, c.y);
            // Text and button are each centred on c.y, so their middles line up although their
            // heights differ.
            t.text = Rect{content.x, c.y - half(text_h), text_w, text_h};
            t.next_button = Rect{content.x + text_w + TOAST_BUTTON_GAP, c.y - half(button_h),
                                 button_w, button_h};
            t.toast = content.inflate(TOAST_GROW_W, TOAST_GROW_H);
            return t;
        }
        // A narrow window: the button under the text.
        const int content_h = text_h + TOAST_STACK_GAP + button_h;
        // The wider of the two sets the content's width, and both are centred on c.x.
        const Rect content = place_centered(std::max(text_w, button_w), content_h, c.x, c.y);
        t.text = Rect{c.x - half(text_w), content.y, text_w, text_h};
        t.next_button =
            Rect{c.x - half(button_w), content.y + text_h + TOAST_STACK_GAP, button_w, button_h};
        t.toast = content.inflate(TOAST_GROW_W, TOAST_GROW_H);
        return t;
    };
    ToastLayout at_own = place(own);
    const bool covers = std::any_of(room.keep_clear.begin(), room.keep_clear.end(),
                                    [&](const Rect& r) { return rects_overlap(at_own.toast, r); });
    // Without a usable free_area there is nowhere better to go, so the toast stays at its own
    // place even if it covers something.
    if (!covers || room.free_area.w <= 0 || room.free_area.h <= 0) {
        return at_own;
    }
    return place(Point{room.free_area.centerx(), room.free_area.centery()});
}

// The rows share the space between the title and the hint. With line heights 60, 40 and 30 on 1280
// by 720 and one hint line, top is 124 and bottom 646. Five rows could be 90 high and are held to
// 84; six get (522 - 90) / 6 = 72.
SettingsLayout settings_layout(int large_line, int medium_line, int small_line, int screen_width,
                               int screen_height, int row_count, int hint_lines) {
    SettingsLayout l;
    l.title_y = 40 + half(large_line);
    // This is the centre of the hint's last line. Further hint lines go above it, so bottom moves
    // up by small_line for each.
    l.hint_y = screen_height - 24 - half(small_line);
    const int top = l.title_y + half(large_line) + 24;
    const int bottom =
        l.hint_y - (std::max(1, hint_lines) - 1) * small_line - half(small_line) - 20;
    // Keeps the division below from dividing by zero. The loop uses row_count itself, so no rows
    // still gives an empty list.
    const int count = std::max(1, row_count);
    const int gap = 18;
    // As high as an option button, lower only when the window is.
    int row_h = std::min(medium_line + 44, (bottom - top - gap * (count - 1)) / count);
    // The lower bound wins over the fit, so a row stays at least 8 pixels higher than its label's
    // line.
    row_h = std::max(row_h, medium_line + 8);
    // Wide windows stop at 1120; narrower ones keep 40 pixels at each side, so 1000 gives rows 920
    // wide.
    const int w = std::min(1120, screen_width - 80);
    const int x = (screen_width - w) / 2;
    for (int i = 0; i < row_count; ++i) {
        l.rows.push_back(Rect{x, top + i * (row_h + gap), w, row_h});
    }
    return l;
}

// Returns one rectangle for each label, in the same order, so that callers can match them by
// index. The last label is placed apart from the others and must be the settings.
std::vector<Rect> menu_button_rects(int large_line, int medium_line, int small_line,
                                    int screen_width, int screen_height,
                                    const std::vector<int>& label_widths) {
    const MenuLayout m = menu_layout(large_line, medium_line, small_line, screen_height);
    constexpr int pad = 48;
    constexpr int corner = 24;
    std::vector<Rect> rects;
    if (label_widths.empty()) {
        return rects;
    }
    // All but the last, centred one under another below the subtitle, clear
    // of the research-basis badge: the ways to go on.
    const int count = static_cast<int>(label_widths.size()) - 1;
    const int top = m.subtitle_y + half(medium_line) + m.gap;
    // 13 is half of the 26 by which native_draw_menu grows the badge around its text, so a change
    // there belongs here too.
    const int limit = m.paper_basis_y - half(small_line) - 13 - m.gap;
    const int row_gap = 12;
    // A lone label leaves count at 0, and the test avoids dividing by it. With line heights 60, 40
    // and 30 on a height of 720, top is 220 and limit 462: three buttons have 72 each and take the
    // full 64, while five have 38, less than the least height of 48, and go into one row.
    const int room = count > 0 ? (limit - top - row_gap * (count - 1)) / count : 0;
    const int h = std::max(medium_line + 8, std::min(medium_line + 24, room));
    if (count > 1 && room < medium_line + 8) {
        // A low window has no room for them one under another: side by side
        // in the one row, each with an equal share of the width at most.
        const int share = (screen_width - 40 - row_gap * (count - 1)) / count;
        // One row uses the height once, so here limit - top is not divided by count.
        const int row_h = std::max(medium_line + 8, std::min(medium_line + 24, limit - top));
        std::vector<int> widths;
        int total = row_gap * (count - 1);
        for (int i = 0; i < count; ++i) {
            // A short label keeps its own width and only a long one is cut to the share. The total
            // can thus be less than the window allows, and the row is centred by what it really
            // takes.
            widths.push_back(std::min(label_widths[static_cast<size_t>(i)] + pad, share));
            total += widths.back();
        }
        int x = half(screen_width) - half(total);
        for (int i = 0; i < count; ++i) {
            rects.push_back(Rect{x, top, widths[static_cast<size_t>(i)], row_h});
            x += widths[static_cast<size_t>(i)] + row_gap;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const int w = std::min(label_widths[static_cast<size_t>(i)] + pad, screen_width - 40);
            rects.push_back(Rect{half(screen_width) - half(w), top + i * (h + row_gap), w, h});
        }
    }
    // The last (the settings) at the right end of the title's row: away from
    // the middle, where a press starts the game, and below the records' note.
    const int w = label_widths.back() + pad;
    const int settings_h = medium_line + 24;
    // Centred on the title's line, as caregiver_button_rect is at the left end, so the two buttons
    // sit level.
    rects.push_back(Rect{screen_width - corner - w, m.title_y - half(settings_h), w, settings_h});
    return rects;
}

// Takes its y from the same menu_layout as the title, so the button follows when font or window
// size changes. Its height comes from the small line, since the label is drawn in the small font.
Rect caregiver_button_rect(int large_line, int medium_line, int small_line, int screen_height,
                           int label_width) {
    const MenuLayout m = menu_layout(large_line, medium_line, small_line, screen_height);
    constexpr int pad = 32;
    constexpr int corner = 24;
    const int h = small_line + 16;
    return Rect{corner, m.title_y - half(h), label_width + pad, h};
}

// The title and summary lines are centred on the screen as one block; the footer hangs below and
// is not counted in. With line heights 60, 40 and 30, a height of 720 and three lines, the block
// is 236, the title is at 272, the lines at 342, 394 and 446, and the footer at 528.
OverlayLayout overlay_layout(int large_line, int medium_line, int small_line, int screen_height,
                             int line_count) {
    OverlayLayout o;
    const int step = medium_line + 12;
    const int block_height = large_line + 20 + step * line_count;
    int y = half(screen_height) - half(block_height) + half(large_line);
    o.title_y = y;
    y += half(large_line) + 20 + half(medium_line);
    for (int i = 0; i < line_count; ++i) {
        o.line_ys.push_back(y);
        y += step;
    }
    o.footer_y = y + small_line;
    return o;
}

// Gives a key for lang.get_text, not the words to show.
std::string level_complete_footer_key(bool is_last_level) {
    return is_last_level ? "press_space" : "next_level";
}

int license_title_y(int large_line) { return 30 + half(large_line); }

LicenseLayout license_layout(int title_bottom, int small_line, int screen_width,
                             int screen_height) {
    LicenseLayout l;
    l.line_step = small_line + 6;
    l.top = title_bottom + 20;
    // The limit is for the top of a text line, not its bottom. With a height of 720 and a line of
    // 30 it is 640, so the last line ends at 670, above the footer that starts at 674.
    l.bottom_limit = screen_height - 2 * small_line - 20;
    l.left = 48;
    l.wrap_width = screen_width - 96;
    l.footer_y = screen_height - half(small_line) - 16;
    return l;
}

long long license_line_top(const LicenseLayout& layout, int scroll_offset, int index) {
    // Wide arithmetic: the offset has no upper limit.
    return static_cast<long long>(layout.top) +
           (static_cast<long long>(index) - scroll_offset) * layout.line_step;
}

// Both ends count as visible, which is why license_visible_lines adds 1 to its division.
bool license_line_visible(const LicenseLayout& layout, long long y) {
    return layout.top <= y && y <= layout.bottom_limit;
}

// ---- Renderer --------------------------------------------------------------

UIRenderer::UIRenderer(SDL_Surface* screen, const LanguageManager& language_manager)
    : screen(screen),
      lang(language_manager),
      font_large(load_ui_font(FONT_SIZE_LARGE)),
      font_medium(load_ui_font(FONT_SIZE_MEDIUM)),
      font_small(load_ui_font(FONT_SIZE_SMALL)),
      large_line(font_large.line_size()),
      medium_line(font_medium.line_size()),
      small_line(font_small.line_size()),
      korean_font(draws_korean(font_medium)) {}

// The line heights and korean_font come from the fonts and must be read again with them. Otherwise
// the layouts would space the new text by the old heights, and the menu could show the wrong note.
void UIRenderer::reopen_fonts() {
    font_large = load_ui_font(FONT_SIZE_LARGE);
    font_medium = load_ui_font(FONT_SIZE_MEDIUM);
    font_small = load_ui_font(FONT_SIZE_SMALL);
    large_line = font_large.line_size();
    medium_line = font_medium.line_size();
    small_line = font_small.line_size();
    korean_font = draws_korean(font_medium);
}

// Swaps the whole set at once: a function left empty in the new set sends its draw call back to
// the native version.
void UIRenderer::replace(RendererReplacements replacements) {
    replacements_ = std::move(replacements);
}

// Returns where the text landed, and native_draw_license starts its text below that. If nothing
// could be rendered, the result is an empty rectangle on the centre line, so its bottom is still
// usable.
Rect UIRenderer::_center_text(const Font& font, const std::string& text, int center_y,
                              Color color) {
    // Cleared before the render is known to work. A needless false costs a full blend in
    // veil_screen; a wrong true would paint over what was drawn.
    only_background_ = false;
    SurfacePtr image = font.render(text, color);
    if (!image) return Rect{half(SCREEN_WIDTH), center_y, 0, 0};
    const Rect placed = place_centered(image->w, image->h, half(SCREEN_WIDTH), center_y);
    blit(screen, image, placed.x, placed.y);
    return placed;
}

void UIRenderer::draw_menu(const std::optional<std::string>& controls_line) {
    if (replacements_.draw_menu) {
        replacements_.draw_menu();
    } else {
        native_draw_menu(controls_line);
    }
}

void UIRenderer::draw_top_bar(const Lines& left_lines,
                              const std::optional<std::string>& center_line,
                              const std::optional<Lines>& right_lines) {
    if (replacements_.draw_top_bar) {
        replacements_.draw_top_bar(left_lines, center_line, right_lines);
    } else {
        native_draw_top_bar(left_lines, center_line, right_lines);
    }
}

// A replacement gets the text and colour but not room, so the placing beside a button or clear of
// other things applies to the native version alone.
void UIRenderer::draw_feedback(const std::string& text, Color color, const ToastRoom& room) {
    if (replacements_.draw_feedback) {
        replacements_.draw_feedback(text, color);
    } else {
        native_draw_feedback(text, color, room);
    }
}

void UIRenderer::draw_level_complete(const Lines& summary_lines, bool is_last_level) {
    if (replacements_.draw_level_complete) {
        replacements_.draw_level_complete(summary_lines, is_last_level);
    } else {
        native_draw_level_complete(summary_lines, is_last_level);
    }
}

void UIRenderer::draw_game_complete(const Lines& summary_lines) {
    if (replacements_.draw_game_complete) {
        replacements_.draw_game_complete(summary_lines);
    } else {
        native_draw_game_complete(summary_lines);
    }
}

void UIRenderer::draw_license(int scroll_offset) {
    if (replacements_.draw_license) {
        replacements_.draw_license(scroll_offset);
    } else {
        native_draw_license(scroll_offset);
    }
}

void UIRenderer::native_draw_menu(const std::optional<std::string>& controls_line) {
    only_background_ = false;
    const MenuLayout m = menu_layout(large_line, medium_line, small_line, SCREEN_HEIGHT);
    _center_text(font_large, lang.get_title(), m.title_y, COLORS.BLACK);
    _center_text(font_medium, lang.get_subtitle(), m.subtitle_y, COLORS.DARK_GRAY);
    _center_text(font_small, lang.get_text("press_i"), m.press_i_y, COLORS.DARK_GRAY);
    _center_text(font_small, controls_line ? *controls_line : lang.get_text("controls"),
                 m.controls_y, COLORS.DARK_GRAY);
    _center_text(font_medium, lang.get_text("press_space"), m.press_space_y, COLORS.BLACK);
    // Without a Korean font the player sees boxes; this line says why in
    // letters the built-in font has. Else the records' note, if any.
    const std::string& top = korean_font ? menu_note : KOREAN_FONT_MISSING;
    if (!top.empty()) {
        // Leaves 20 pixels at each side. The test measures in the small font because the line is
        // drawn in it.
        const int room = SCREEN_WIDTH - 40;
        _center_text(
            font_small,
            fit_line(top, [&](const std::string& t) { return font_small.measure(t) <= room; }),
            menu_note_y(small_line), COLORS.BLACK);
    }

    const std::string basis = lang.get_text("paper_basis");
    // The badge is drawn last, so returning here leaves out nothing else of the menu.
    if (!shows_paper_basis(basis)) return;
    SurfacePtr image = font_small.render(basis, COLORS.HEADER);
    if (!image) return;
    const Rect text_rect = place_centered(image->w, image->h, half(SCREEN_WIDTH), m.paper_basis_y);
    const Rect panel = text_rect.inflate(48, 26);
    fill_rounded_rect(screen, panel, COLORS.WHITE, 16);
    outline_rounded_rect(screen, panel, COLORS.PANEL_BORDER, 16, 2);
    blit(screen, image, text_rect.x, text_rect.y);
}

void UIRenderer::native_draw_top_bar(const Lines& left_lines,
                                     const std::optional<std::string>& center_line,
                                     const std::optional<Lines>& right_lines) {
    only_background_ = false;
    const int right_count = right_lines ? static_cast<int>(right_lines->size()) : 0;
    const TopBarLayout t = top_bar_layout(static_cast<int>(left_lines.size()), right_count,
                                          medium_line, small_line, SCREEN_WIDTH);
    fill_rounded_rect(screen, t.bar, COLORS.WHITE, 18);
    outline_rounded_rect(screen, t.bar, COLORS.PANEL_BORDER, 18, 2);

    int y = t.lines_top;
    for (const std::string& line : left_lines) {
        blit(screen, font_small.render(line, COLORS.BLACK), t.left_x, y);
        y += t.line_step;
    }
    if (right_lines) {
        y = t.lines_top;
        for (const std::string& line : *right_lines) {
            SurfacePtr image = font_small.render(line, COLORS.BLACK);
            // The right edge is fixed, so each line's own width sets its x. The step below is
            // taken even without an image, which keeps the right rows level with the left ones.
            if (image) blit(screen, image, t.right_x - image->w, y);
            y += t.line_step;
        }
    }
    if (center_line && !center_line->empty()) {
        SurfacePtr image = font_medium.render(*center_line, COLORS.HEADER);
        // The width of the rendered image decides, so the line is drawn again in the small font
        // only when the medium one proves too wide.
        if (image && center_line_needs_small_font(image->w, SCREEN_WIDTH)) {
            image = font_small.render(*center_line, COLORS.HEADER);
        }
        if (image) {
            const Rect placed = place_centered(image->w, image->h, t.center.x, t.center.y);
            blit(screen, image, placed.x, placed.y);
        }
    }
    // The lower edge moves with the number of rows: with line heights 40 and 30, one row ends at
    // 16 + 74 = 90 and two at 114.
    header_bottom = t.bar.bottom();
}

// The room is the window less two screen margins of 20 and the 40 a toast grows by, the same sum
// as in feedback_toast_layout. The literals must follow TOAST_SCREEN_MARGIN and TOAST_GROW_W if
// those change.
std::vector<std::string> UIRenderer::feedback_lines(const std::string& text) const {
    // One line where it fits; a narrow window wraps it rather than cut it off.
    const int room = SCREEN_WIDTH - 2 * 20 - 40;
    if (font_medium.measure(text) <= room) return {text};
    return wrap_text(text, font_medium, room);
}

// Draws nothing, so the button's place can be asked for separately. It wraps through
// feedback_lines as the drawing does, and the rectangles fit what is shown as long as both get the
// same text and room.
ToastLayout UIRenderer::feedback_layout(const std::string& text, const ToastRoom& room) const {
    const std::vector<std::string> lines = feedback_lines(text);
    int text_w = 0;
    for (const std::string& line : lines) text_w = std::max(text_w, font_medium.measure(line));
    // Lines are medium_line apart, but the last needs just the font's height: three lines with a
    // step of 42 and a height of 40 take 124.
    const int text_h =
        lines.size() == 1 ? font_medium.height()
                          : static_cast<int>(lines.size() - 1) * medium_line + font_medium.height();
    const int label_w = room.next_button ? font_medium.measure(lang.get_text("next")) : 0;
    return feedback_toast_layout(text_w, text_h, label_w, font_medium.height(), medium_line,
                                 SCREEN_WIDTH, SCREEN_HEIGHT, room);
}

void UIRenderer::native_draw_feedback(const std::string& text, Color color, const ToastRoom& room) {
    only_background_ = false;
    const std::vector<std::string> lines = feedback_lines(text);
    const ToastLayout t = feedback_layout(text, room);
    fill_rounded_rect(screen, t.toast, COLORS.WHITE, 14);
    outline_rounded_rect(screen, t.toast, color, 14, 3);
    int y = t.text.y;
    for (const std::string& line : lines) {
        SurfacePtr image = font_medium.render(line, color);
        // Each line is centred by itself in the text box and steps by medium_line, as
        // feedback_layout counted.
        if (image) blit(screen, image, t.text.centerx() - half(image->w), y);
        y += medium_line;
    }
    if (t.next_button) {
        draw_button(screen, *t.next_button, lang.get_text("next"), font_medium, COLORS.WHITE,
                    COLORS.PANEL_BORDER, COLORS.BLACK);
        draw_rect_focus(screen, *t.next_button, COLORS.ACCENT);
    }
}

void UIRenderer::draw_settings(const std::string& title, const Lines& rows, int focus) {
    only_background_ = false;
    const SettingsLayout l = settings_screen_layout(static_cast<int>(rows.size()));
    _center_text(font_large, title, l.title_y, COLORS.BLACK);
    for (std::size_t i = 0; i < rows.size() && i < l.rows.size(); ++i) {
        // A long value on a narrow window takes the small font, as the menu's buttons do.
        draw_button(screen, l.rows[i], rows[i], menu_button_font(rows[i], l.rows[i]), COLORS.WHITE,
                    COLORS.PANEL_BORDER, COLORS.BLACK);
    }
    // A focus outside the rows, such as -1, draws no ring.
    if (focus >= 0 && focus < static_cast<int>(l.rows.size())) {
        draw_rect_focus(screen, l.rows[static_cast<std::size_t>(focus)], COLORS.ACCENT);
    }
    // Must wrap to the same width as settings_screen_layout, which counted these lines to keep the
    // rows clear of them.
    const Lines hint = wrap_text(lang.get_text("settings_hint"), font_small, SCREEN_WIDTH - 48);
    for (std::size_t i = 0; i < hint.size(); ++i) {
        // The last line stands on hint_y and the earlier ones are lifted: with two lines, the
        // first is one small_line higher.
        const int above = static_cast<int>(hint.size() - 1 - i);
        _center_text(font_small, hint[i], l.hint_y - above * small_line, COLORS.DARK_GRAY);
    }
}

// The hint is wrapped here just to count its lines, since a longer hint leaves the rows less
// height.
SettingsLayout UIRenderer::settings_screen_layout(int row_count) const {
    const int hint_lines = static_cast<int>(
        wrap_text(lang.get_text("settings_hint"), font_small, SCREEN_WIDTH - 48).size());
    return settings_layout(large_line, medium_line, small_line, SCREEN_WIDTH, SCREEN_HEIGHT,
                           row_count, hint_lines);
}

// Widths are measured in the medium font even for a label later drawn small, so the rectangles do
// not depend on that choice.
std::vector<Rect> UIRenderer::menu_buttons(const Lines& labels) const {
    std::vector<int> widths;
    for (const std::string& label : labels) widths.push_back(font_medium.measure(label));
    return menu_button_rects(large_line, medium_line, small_line, SCREEN_WIDTH, SCREEN_HEIGHT,
                             widths);
}

void UIRenderer::draw_menu_buttons(const Lines& labels) {
    if (replacements_.draw_menu) {
        // The page draws its own menu.
        return;
    }
    only_background_ = false;
    // Taken from menu_buttons, so a caller who passes the same labels there gets the very
    // rectangles drawn here.
    const std::vector<Rect> rects = menu_buttons(labels);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        draw_button(screen, rects[i], labels[i], menu_button_font(labels[i], rects[i]),
                    COLORS.WHITE, COLORS.PANEL_BORDER, COLORS.BLACK);
    }
}

// Asks for 8 pixels at each side of the label. A label 90 wide would like a button of 138; cut to
// a share of 100, it fails 106 <= 100 and goes small.
const Font& UIRenderer::menu_button_font(const std::string& label, const Rect& rect) const {
    // A button squeezed beside another takes the small font rather than lose its key.
    return font_medium.measure(label) + 16 <= rect.w ? font_medium : font_small;
}

Rect UIRenderer::caregiver_button(const std::string& label) const {
    return caregiver_button_rect(large_line, medium_line, small_line, SCREEN_HEIGHT,
                                 font_small.measure(label));
}

void UIRenderer::draw_caregiver_button(const std::string& label) {
    // Tied to the draw_menu replacement, as in draw_menu_buttons, so the native button does not
    // land on a replaced menu.
    if (replacements_.draw_menu) {
        return;
    }
    only_background_ = false;
    draw_button(screen, caregiver_button(label), label, font_small, COLORS.WHITE,
                COLORS.PANEL_BORDER, COLORS.DARK_GRAY);
}

void UIRenderer::_draw_overlay_summary(const std::string& title, Color title_color,
                                       const Lines& summary_lines, const std::string& footer_key) {
    // Must come before the flag is cleared: veil_screen reads it, and would otherwise blend the
    // whole screen each time.
    veil_screen();
    only_background_ = false;
    const OverlayLayout o = overlay_layout(large_line, medium_line, small_line, SCREEN_HEIGHT,
                                           static_cast<int>(summary_lines.size()));
    _center_text(font_large, title, o.title_y, title_color);
    // line_ys has one entry for each summary line, because the layout was asked for exactly that
    // many.
    for (std::size_t i = 0; i < summary_lines.size(); ++i) {
        _center_text(font_medium, summary_lines[i], o.line_ys[i], COLORS.BLACK);
    }
    _center_text(font_small, lang.get_text(footer_key), o.footer_y, COLORS.DARK_GRAY);
}

void UIRenderer::clear() {
    const Color bg = COLORS.BACKGROUND;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, bg.r, bg.g, bg.b));
    only_background_ = true;
}

// Over bare background the veil gives the same colour at every pixel, so a plain fill does the
// work of the blend. Anything else on the screen must show through, which needs the real blend.
void UIRenderer::veil_screen() {
    if (!only_background_) {
        blend_veil(screen, VEIL_COLOR);
        return;
    }
    // Worked out once and then kept. The value depends on the background colour, the veil colour
    // and the screen's pixel format.
    if (!veiled_background_) {
        // The veil blended once over one background pixel of the screen's
        // format: the very pixel the whole-screen blend would give.
        SurfacePtr dot(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, screen->format->BitsPerPixel,
                                                      screen->format->format));
        // Without the one-pixel surface the whole screen is blended instead. Nothing is stored, so
        // the next call tries again.
        if (!dot) {
            blend_veil(screen, VEIL_COLOR);
            return;
        }
        const Color bg = COLORS.BACKGROUND;
        SDL_FillRect(dot.get(), nullptr, SDL_MapRGB(dot->format, bg.r, bg.g, bg.b));
        blend_veil(dot.get(), VEIL_COLOR);
        // Starts at zero because formats with fewer than four bytes per pixel fill just part of
        // it.
        Uint32 pixel = 0;
        std::memcpy(&pixel, dot->pixels, dot->format->BytesPerPixel);
        veiled_background_ = pixel;
    }
    SDL_FillRect(screen, nullptr, *veiled_background_);
}

void UIRenderer::native_draw_level_complete(const Lines& summary_lines, bool is_last_level) {
    _draw_overlay_summary(lang.get_text("complete"), COLORS.SUCCESS, summary_lines,
                          level_complete_footer_key(is_last_level));
}

void UIRenderer::native_draw_game_complete(const Lines& summary_lines) {
    _draw_overlay_summary(lang.get_text("all_complete"), COLORS.SUCCESS, summary_lines, "menu");
}

LicenseLayout UIRenderer::current_license_layout() const {
    // The title is as high as its font, centred on its line.
    const int title_h = font_large.height();
    // Repeats the rounding of place_centered, so the bottom is known without drawing: a height of
    // 45 centred at 60 has its top at 38 and its bottom at 83.
    const int title_bottom = license_title_y(large_line) - title_h / 2 + title_h;
    return license_layout(title_bottom, small_line, SCREEN_WIDTH, SCREEN_HEIGHT);
}

// Counts the line tops from top to bottom_limit, both included. With 103, 640 and a step of 36
// that is 537 / 36 + 1 = 15. A window too low for any text still reports 1.
int UIRenderer::license_visible_lines() const {
    const LicenseLayout l = current_license_layout();
    if (l.line_step <= 0 || l.bottom_limit < l.top) {
        return 1;
    }
    return (l.bottom_limit - l.top) / l.line_step + 1;
}

int UIRenderer::license_max_scroll() const {
    if (!license_line_count_) {
        license_line_count_ =
            static_cast<int>(wrap_license_lines(lang.get_license_text(), font_small,
                                                current_license_layout().wrap_width)
                                 .size());
    }
    // The largest offset puts the last line at the bottom of the view: 100 lines with 15 visible
    // give 85. A text shorter than the view gives 0, not a negative offset.
    return std::max(0, *license_line_count_ - license_visible_lines());
}

void UIRenderer::native_draw_license(int scroll_offset) {
    only_background_ = false;
    const Rect title = _center_text(font_large, lang.get_text("license_title"),
                                    license_title_y(large_line), COLORS.BLACK);
    // Starts from the title as actually drawn, whereas current_license_layout works its bottom out
    // from the font's height.
    const LicenseLayout l = license_layout(title.bottom(), small_line, SCREEN_WIDTH, SCREEN_HEIGHT);

    const std::vector<std::string> lines =
        wrap_license_lines(lang.get_license_text(), font_small, l.wrap_width);
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const long long y = license_line_top(l, scroll_offset, index);
        if (license_line_visible(l, y)) {
            // A blank line still takes its step; a space renders it as nothing.
            const std::string& text = lines[static_cast<size_t>(index)];
            // Narrowing y to int loses nothing, as license_line_visible has just held it between
            // two int limits.
            blit(screen, font_small.render(text.empty() ? " " : text, COLORS.BLACK), l.left,
                 static_cast<int>(y));
        }
    }
    _center_text(font_small, lang.get_text("press_esc"), l.footer_y, COLORS.DARK_GRAY);
}

}  // namespace hwirodam
