/*
 * Draws panels, buttons and wrapped text without keeping any state. For a text block, wrap_text()
 * splits the text into words and fills lines by measured width, wrapped_line_tops() places them,
 * and draw_wrapped_text() renders them one by one. Measuring and rendering must use the same Font,
 * or lines would not fit the width they were wrapped to.
 */
#include "senior_helpers.h"

#include "surface_draw.h"
#include "utf8.h"

#include <algorithm>
#include <cstddef>

namespace hwirodam {
namespace {

constexpr int BUTTON_RADIUS = 18;
constexpr int BUTTON_BORDER = 3;

// Words of `text` split at runs of white space, bytes kept as they are.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        // Moves i past the whole character, so start to i spans its bytes and a multi-byte
        // character is never cut.
        const char32_t cp = next_code_point(text, i);
        if (is_unicode_space(cp)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has no guaranteed content, so it is emptied before the next
                // word.
                word.clear();
            }
        } else {
            word.append(text, start, i - start);
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

// Line breaks count as white space like the rest, so wrap_text() does not keep them. The no-break
// space (0xA0) and the ideographic space (0x3000) separate words too.
bool is_unicode_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

void draw_panel(SDL_Surface* screen, const Rect& rect, Color fill_color, Color border_color,
                int radius, int border_width) {
    // The fill comes first; drawn after the outline it would cover the border.
    fill_rounded_rect(screen, rect, fill_color, radius);
    outline_rounded_rect(screen, rect, border_color, radius, border_width);
}

void draw_button(SDL_Surface* screen, const Rect& rect, const std::string& label, const Font& font,
                 Color fill_color, Color border_color, Color text_color) {
    draw_panel(screen, rect, fill_color, border_color, BUTTON_RADIUS, BUTTON_BORDER);
    SurfacePtr image = font.render(label, text_color);
    if (image) {
        blit_centered(screen, image.get(), rect.centerx(), rect.centery());
    }
}

std::vector<std::string> wrap_text(const std::string& text, const Font& font, int max_width) {
    const std::vector<std::string> words = split_words(text);
    if (words.empty()) {
        return {std::string()};
    }
    std::vector<std::string> lines;
    std::string line = words.front();
    for (std::size_t k = 1; k < words.size(); ++k) {
        // The joined line is measured as a whole, so the space between words counts. If "aa bb"
        // measures 90 and "aa bb cc" 140, a max_width of 100 gives "aa bb" and "cc". Runs of white
        // space shrink to one space.
        std::string candidate = line + " " + words[k];
        if (font.measure(candidate) <= max_width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = words[k];
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

std::vector<int> wrapped_line_tops(const Rect& rect, int line_count, int line_size, int line_gap) {
    const int line_height = line_size + line_gap;
    // The gap after the last line is not counted. Three lines of 30 with gap 8 take 3 * 38 - 8 =
    // 106; in a rectangle with top 50 and height 200 they start at 50 + 94 / 2 = 97, then 135 and
    // 173.
    const int total_height = line_count * line_height - line_gap;
    // A block taller than the rectangle starts at its top and runs past the bottom.
    int y = rect.top() + std::max(0, rect.h - total_height) / 2;
    std::vector<int> tops;
    // A negative count, cast to size_t, would ask for a huge reserve, hence the lower bound of 0.
    tops.reserve(static_cast<std::size_t>(std::max(0, line_count)));
    for (int k = 0; k < line_count; ++k) {
        tops.push_back(y);
        y += line_height;
    }
    return tops;
}

void draw_wrapped_text(SDL_Surface* screen, const std::string& text, const Font& font, Color color,
                       const Rect& rect, int line_gap, const std::string& align) {
    const std::vector<std::string> lines = wrap_text(text, font, rect.w);
    const std::vector<int> tops =
        wrapped_line_tops(rect, static_cast<int>(lines.size()), font.line_size(), line_gap);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SurfacePtr image = font.render(lines[k], color);
        // A line that fails to render leaves its place blank; the others keep theirs, as the tops
        // are already fixed.
        if (!image) {
            continue;
        }
        if (align == "left") {
            blit_at(screen, image.get(), rect.left(), tops[k]);
        } else {
            // blit_centered() takes a centre point, so half the image's height is added to keep
            // the line's top at tops[k], as in the left-aligned case.
            blit_centered(screen, image.get(), rect.centerx(), tops[k] + image->h / 2);
        }
    }
}

}  // namespace hwirodam
