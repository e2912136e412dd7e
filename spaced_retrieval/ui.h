// The screen renderer: menu, top bar, feedback toast, completion overlays and
// the guide screen. The browser build takes over six of its operations.
#pragma once

#include "../shared/font.h"
#include "../shared/types.h"
#include "language.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam {

using Lines = std::vector<std::string>;

// Replacements installed by the browser overlay; an empty one leaves the
// native drawing in place.
struct RendererReplacements {
    std::function<void()> draw_menu;
    std::function<void(const Lines& left_lines, const std::optional<std::string>& center_line,
                       const std::optional<Lines>& right_lines)>
        draw_top_bar;
    std::function<void(const std::string& text, Color color)> draw_feedback;
    std::function<void(const Lines& summary_lines, bool is_last_level)> draw_level_complete;
    std::function<void(const Lines& summary_lines)> draw_game_complete;
    std::function<void(int scroll_offset)> draw_license;
};

// The guide text as display lines: blank source lines stay as empty lines,
// lines that fit are kept as they are, longer ones wrap at spaces by width in
// `font`, and continuation lines of "-" items are indented by two spaces.
std::vector<std::string> wrap_license_lines(const std::string& text, const Font& font,
                                            int wrap_width);

// ---- Placement -------------------------------------------------------------
// The arithmetic of each screen, kept apart from the drawing so it can be
// checked on its own. L, M and S are the line sizes of the three fonts.

// Top-left corner of a w x h image placed by its centre.
Rect place_centered(int w, int h, int cx, int cy);

struct MenuLayout {
    int gap = 0;
    int title_y = 0;
    int subtitle_y = 0;
    int press_i_y = 0;
    int controls_y = 0;
    int press_space_y = 0;
    int paper_basis_y = 0;
};
MenuLayout menu_layout(int large_line, int medium_line, int small_line, int screen_height);
// The research-basis badge shows only a real text: not empty and not the
// key that a catalogue without it hands back.
bool shows_paper_basis(const std::string& text);
// The centre of the menu's top line, above the title.
int menu_note_y(int small_line);
// `text` cut in its middle (marked "...") until `fits` takes it.
std::string fit_line(const std::string& text, const std::function<bool(const std::string&)>& fits);

int top_bar_height(int rows, int medium_line, int small_line);
struct TopBarLayout {
    int line_step = 0;
    int rows = 0;
    Rect bar;
    int lines_top = 0;
    int left_x = 0;
    int right_x = 0;
    Point center;
    int center_max_width = 0;  // wider than this, the centre line goes small
};
TopBarLayout top_bar_layout(int left_count, int right_count, int medium_line, int small_line,
                            int screen_width);
bool center_line_needs_small_font(int medium_width, int screen_width);

Point feedback_center(int medium_line, int screen_width, int screen_height);

// What the toast must leave free, and whether it carries a "다음" button.
// Empty, the toast goes to its own place at the bottom.
struct ToastRoom {
    std::vector<Rect> keep_clear;  // the options on the screen
    Rect free_area;                // where it goes when its own place would cover one
    bool next_button = false;
};
struct ToastLayout {
    Rect toast;
    Rect text;
    std::optional<Rect> next_button;
};
bool rects_overlap(const Rect& a, const Rect& b);
// The toast for a text image of text_w x text_h (and a "다음" label of
// label_w x label_h): at the bottom centre, or centred on the free area when
// the bottom would cover something that must stay free.
ToastLayout feedback_toast_layout(int text_w, int text_h, int label_w, int label_h, int medium_line,
                                  int screen_width, int screen_height, const ToastRoom& room);

// The settings screen: a title, one large row per setting and a closing row,
// stacked from below the title; each row as high as a large button.
struct SettingsLayout {
    int title_y = 0;
    std::vector<Rect> rows;
    // The hint's last line; a narrow window wraps it onto `hint_lines`.
    int hint_y = 0;
};
SettingsLayout settings_layout(int large_line, int medium_line, int small_line, int screen_width,
                               int screen_height, int row_count, int hint_lines = 1);

// The menu's own buttons, each as wide as its label: those before the last
// (continuing a run, the family's game) centred between the subtitle and the
// research-basis badge, one under another or, on a window too low for that,
// side by side; the last (the settings) at the right end of the title's row.
std::vector<Rect> menu_button_rects(int large_line, int medium_line, int small_line,
                                    int screen_width, int screen_height,
                                    const std::vector<int>& label_widths);

// The caregiver's button: small, at the left end of the title's row, across
// the screen from the settings and away from the middle, where a press
// starts the game.
Rect caregiver_button_rect(int large_line, int medium_line, int small_line, int screen_height,
                           int label_width);

struct OverlayLayout {
    int title_y = 0;
    std::vector<int> line_ys;
    int footer_y = 0;
};
OverlayLayout overlay_layout(int large_line, int medium_line, int small_line, int screen_height,
                             int line_count);
std::string level_complete_footer_key(bool is_last_level);

int license_title_y(int large_line);
struct LicenseLayout {
    int line_step = 0;
    int top = 0;
    int bottom_limit = 0;
    int left = 0;
    int wrap_width = 0;
    int footer_y = 0;
};
LicenseLayout license_layout(int title_bottom, int small_line, int screen_width, int screen_height);
// Top of display line `index` at a scroll offset.
long long license_line_top(const LicenseLayout& layout, int scroll_offset, int index);
// Lines are shown whole or not at all: only when their top lies in the band.
bool license_line_visible(const LicenseLayout& layout, long long y);

class UIRenderer {
  public:
    UIRenderer(SDL_Surface* screen, const LanguageManager& language_manager);

    // `controls_line` in place of the "controls" text, natively.
    void draw_menu(const std::optional<std::string>& controls_line = std::nullopt);
    void draw_top_bar(const Lines& left_lines, const std::optional<std::string>& center_line,
                      const std::optional<Lines>& right_lines);
    void draw_feedback(const std::string& text, Color color, const ToastRoom& room = {});
    // The toast's place and its "다음" button as drawn for this text.
    ToastLayout feedback_layout(const std::string& text, const ToastRoom& room) const;
    // The toast's text as its lines: one, unless the window is too narrow.
    std::vector<std::string> feedback_lines(const std::string& text) const;
    // The settings rows as "label: value" lines; `focus` gets the ring.
    void draw_settings(const std::string& title, const Lines& rows, int focus);
    // The settings screen's layout for `row_count` rows, its hint as wrapped.
    SettingsLayout settings_screen_layout(int row_count) const;
    // The menu's buttons over the menu; their rectangles for pointer hits.
    void draw_menu_buttons(const Lines& labels);
    std::vector<Rect> menu_buttons(const Lines& labels) const;
    // The font a menu button's label is drawn in: the medium one where it fits.
    const Font& menu_button_font(const std::string& label, const Rect& rect) const;
    void draw_caregiver_button(const std::string& label);
    Rect caregiver_button(const std::string& label) const;
    void draw_level_complete(const Lines& summary_lines, bool is_last_level);
    void draw_game_complete(const Lines& summary_lines);
    void draw_license(int scroll_offset = 0);

    void replace(RendererReplacements replacements);

    // Fills the whole screen with BACKGROUND, as every frame begins.
    void clear();
    // The three fonts opened anew from the chain, after the font file changed.
    void reopen_fonts();

    // The guide at this screen size: how many display lines its text band
    // holds, and the offset at which the last line sits at the band's bottom.
    int license_visible_lines() const;
    int license_max_scroll() const;

    // Placed rectangle of a line centred on the screen's middle at center_y.
    Rect _center_text(const Font& font, const std::string& text, int center_y, Color color);
    void _draw_overlay_summary(const std::string& title, Color title_color,
                               const Lines& summary_lines, const std::string& footer_key);

    SDL_Surface* screen;
    const LanguageManager& lang;
    Font font_large;
    Font font_medium;
    Font font_small;
    int large_line = 0;
    int medium_line = 0;
    int small_line = 0;
    std::optional<int> header_bottom;
    // Whether the fonts draw Hangul; without, the menu says why it shows boxes.
    bool korean_font = true;
    // One line at the top of the menu about the records (rows waiting, the
    // log kept elsewhere); empty for none.
    std::string menu_note;

  private:
    void native_draw_menu(const std::optional<std::string>& controls_line);
    void native_draw_top_bar(const Lines& left_lines, const std::optional<std::string>& center_line,
                             const std::optional<Lines>& right_lines);
    void native_draw_feedback(const std::string& text, Color color, const ToastRoom& room);
    void native_draw_level_complete(const Lines& summary_lines, bool is_last_level);
    void native_draw_game_complete(const Lines& summary_lines);
    void native_draw_license(int scroll_offset);

    LicenseLayout current_license_layout() const;
    // The completion overlays' veil. Over a frame that holds only the
    // cleared background (always so in this game) it is one fill of the
    // colour the blend gives there; over anything else, the blend itself.
    void veil_screen();

    RendererReplacements replacements_;
    // The guide text never changes during a run: wrapped once for scrolling.
    mutable std::optional<int> license_line_count_;
    std::optional<Uint32> veiled_background_;
    // Nothing but clear() has drawn on the screen since it was last cleared.
    bool only_background_ = false;
};

}  // namespace hwirodam
