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

// One wrapped display line of the guide text.
std::vector<std::string> wrap_license_lines(const std::string& text, const Font& font,
                                            int wrap_width);

class UIRenderer {
  public:
    UIRenderer(SDL_Surface* screen, const LanguageManager& language_manager);

    void draw_menu();
    void draw_top_bar(const Lines& left_lines, const std::optional<std::string>& center_line,
                      const std::optional<Lines>& right_lines);
    void draw_feedback(const std::string& text, Color color);
    void draw_level_complete(const Lines& summary_lines, bool is_last_level);
    void draw_game_complete(const Lines& summary_lines);
    void draw_license(int scroll_offset = 0);

    void replace(RendererReplacements replacements);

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

  private:
    void native_draw_menu();
    void native_draw_top_bar(const Lines& left_lines,
                             const std::optional<std::string>& center_line,
                             const std::optional<Lines>& right_lines);
    void native_draw_feedback(const std::string& text, Color color);
    void native_draw_level_complete(const Lines& summary_lines, bool is_last_level);
    void native_draw_game_complete(const Lines& summary_lines);
    void native_draw_license(int scroll_offset);

    RendererReplacements replacements_;
};

}  // namespace hwirodam
