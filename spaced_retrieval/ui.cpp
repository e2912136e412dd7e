#include "ui.h"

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
        std::size_t next = pos;
        if (!is_unicode_space(next_code_point(s, next))) break;
        pos = next;
    }
    return pos;
}

// Source lines at "\n", "\r\n" or "\r"; a break at the very end adds no line.
std::vector<std::string_view> split_source_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void wrap_one_line(std::string_view line, const Font& font, int wrap_width,
                   std::vector<std::string>& out) {
    const std::size_t body = leading_space_end(line);
    const std::string indent = line.substr(body).starts_with('-') ? "  " : "";
    std::string current;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view piece = line.substr(pos, end - pos);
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

int half(int v) { return v / 2; }

}  // namespace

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

bool shows_paper_basis(const std::string& text) { return !text.empty() && text != "paper_basis"; }

int menu_note_y(int small_line) { return std::max(half(small_line) + 8, 45); }

std::string fit_line(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    if (fits(text)) {
        return text;
    }
    // Whole characters only: the cut never splits a UTF-8 sequence.
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t n = std::max<size_t>(1, decode_utf8(text, i, c));
        chars.push_back(text.substr(i, n));
        i += n;
    }
    for (size_t drop = 1; drop < chars.size(); ++drop) {
        const size_t keep = chars.size() - drop;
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

int top_bar_height(int rows, int medium_line, int small_line) {
    return std::max(medium_line + 34, (small_line + 6) * rows + 26);
}

TopBarLayout top_bar_layout(int left_count, int right_count, int medium_line, int small_line,
                            int screen_width) {
    TopBarLayout t;
    t.line_step = small_line + 6;
    t.rows = std::max({left_count, right_count, 1});
    const int height = top_bar_height(t.rows, medium_line, small_line);
    t.bar = Rect{20, 16, screen_width - 40, height};
    t.lines_top = t.bar.top() + 13;
    t.left_x = 44;
    t.right_x = screen_width - 44;
    t.center = Point{half(screen_width), 16 + half(height)};
    t.center_max_width = screen_width - 420;
    return t;
}

bool center_line_needs_small_font(int medium_width, int screen_width) {
    return medium_width > screen_width - 420;
}

Point feedback_center(int medium_line, int screen_width, int screen_height) {
    return Point{half(screen_width), screen_height - half(medium_line) - 24};
}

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

std::string level_complete_footer_key(bool is_last_level) {
    return is_last_level ? "press_space" : "next_level";
}

int license_title_y(int large_line) { return 30 + half(large_line); }

LicenseLayout license_layout(int title_bottom, int small_line, int screen_width,
                             int screen_height) {
    LicenseLayout l;
    l.line_step = small_line + 6;
    l.top = title_bottom + 20;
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

void UIRenderer::replace(RendererReplacements replacements) {
    replacements_ = std::move(replacements);
}

Rect UIRenderer::_center_text(const Font& font, const std::string& text, int center_y,
                              Color color) {
    only_background_ = false;
    SurfacePtr image = font.render(text, color);
    if (!image) return Rect{half(SCREEN_WIDTH), center_y, 0, 0};
    const Rect placed = place_centered(image->w, image->h, half(SCREEN_WIDTH), center_y);
    blit(screen, image, placed.x, placed.y);
    return placed;
}

void UIRenderer::draw_menu() {
    if (replacements_.draw_menu) {
        replacements_.draw_menu();
    } else {
        native_draw_menu();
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

void UIRenderer::draw_feedback(const std::string& text, Color color) {
    if (replacements_.draw_feedback) {
        replacements_.draw_feedback(text, color);
    } else {
        native_draw_feedback(text, color);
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

void UIRenderer::native_draw_menu() {
    only_background_ = false;
    const MenuLayout m = menu_layout(large_line, medium_line, small_line, SCREEN_HEIGHT);
    _center_text(font_large, lang.get_title(), m.title_y, COLORS.BLACK);
    _center_text(font_medium, lang.get_subtitle(), m.subtitle_y, COLORS.DARK_GRAY);
    _center_text(font_small, lang.get_text("press_i"), m.press_i_y, COLORS.DARK_GRAY);
    _center_text(font_small, lang.get_text("controls"), m.controls_y, COLORS.DARK_GRAY);
    _center_text(font_medium, lang.get_text("press_space"), m.press_space_y, COLORS.BLACK);
    // Without a Korean font the player sees boxes; this line says why in
    // letters the built-in font has. Else the records' note, if any.
    const std::string& top = korean_font ? menu_note : KOREAN_FONT_MISSING;
    if (!top.empty()) {
        const int room = SCREEN_WIDTH - 40;
        _center_text(
            font_small,
            fit_line(top, [&](const std::string& t) { return font_small.measure(t) <= room; }),
            menu_note_y(small_line), COLORS.BLACK);
    }

    const std::string basis = lang.get_text("paper_basis");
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
            if (image) blit(screen, image, t.right_x - image->w, y);
            y += t.line_step;
        }
    }
    if (center_line && !center_line->empty()) {
        SurfacePtr image = font_medium.render(*center_line, COLORS.HEADER);
        if (image && center_line_needs_small_font(image->w, SCREEN_WIDTH)) {
            image = font_small.render(*center_line, COLORS.HEADER);
        }
        if (image) {
            const Rect placed = place_centered(image->w, image->h, t.center.x, t.center.y);
            blit(screen, image, placed.x, placed.y);
        }
    }
    header_bottom = t.bar.bottom();
}

void UIRenderer::native_draw_feedback(const std::string& text, Color color) {
    only_background_ = false;
    SurfacePtr image = font_medium.render(text, color);
    if (!image) return;
    const Point c = feedback_center(medium_line, SCREEN_WIDTH, SCREEN_HEIGHT);
    const Rect text_rect = place_centered(image->w, image->h, c.x, c.y);
    const Rect toast = text_rect.inflate(40, 24);
    fill_rounded_rect(screen, toast, COLORS.WHITE, 14);
    outline_rounded_rect(screen, toast, color, 14, 3);
    blit(screen, image, text_rect.x, text_rect.y);
}

void UIRenderer::_draw_overlay_summary(const std::string& title, Color title_color,
                                       const Lines& summary_lines, const std::string& footer_key) {
    veil_screen();
    only_background_ = false;
    const OverlayLayout o = overlay_layout(large_line, medium_line, small_line, SCREEN_HEIGHT,
                                           static_cast<int>(summary_lines.size()));
    _center_text(font_large, title, o.title_y, title_color);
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

void UIRenderer::veil_screen() {
    if (!only_background_) {
        blend_veil(screen, VEIL_COLOR);
        return;
    }
    if (!veiled_background_) {
        // The veil blended once over one background pixel of the screen's
        // format: the very pixel the whole-screen blend would give.
        SurfacePtr dot(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, screen->format->BitsPerPixel,
                                                      screen->format->format));
        if (!dot) {
            blend_veil(screen, VEIL_COLOR);
            return;
        }
        const Color bg = COLORS.BACKGROUND;
        SDL_FillRect(dot.get(), nullptr, SDL_MapRGB(dot->format, bg.r, bg.g, bg.b));
        blend_veil(dot.get(), VEIL_COLOR);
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
    const int title_bottom = license_title_y(large_line) - title_h / 2 + title_h;
    return license_layout(title_bottom, small_line, SCREEN_WIDTH, SCREEN_HEIGHT);
}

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
    return std::max(0, *license_line_count_ - license_visible_lines());
}

void UIRenderer::native_draw_license(int scroll_offset) {
    only_background_ = false;
    const Rect title = _center_text(font_large, lang.get_text("license_title"),
                                    license_title_y(large_line), COLORS.BLACK);
    const LicenseLayout l = license_layout(title.bottom(), small_line, SCREEN_WIDTH, SCREEN_HEIGHT);

    const std::vector<std::string> lines =
        wrap_license_lines(lang.get_license_text(), font_small, l.wrap_width);
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const long long y = license_line_top(l, scroll_offset, index);
        if (license_line_visible(l, y)) {
            // A blank line still takes its step; a space renders it as nothing.
            const std::string& text = lines[static_cast<size_t>(index)];
            blit(screen, font_small.render(text.empty() ? " " : text, COLORS.BLACK), l.left,
                 static_cast<int>(y));
        }
    }
    _center_text(font_small, lang.get_text("press_esc"), l.footer_y, COLORS.DARK_GRAY);
}

}  // namespace hwirodam
