// Display values (fixed once at start-up), engine values and content tables.
#pragma once

#include "../shared/types.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

#ifdef __EMSCRIPTEN__
inline constexpr bool IS_WEB_PLATFORM = true;
#else
inline constexpr bool IS_WEB_PLATFORM = false;
#endif

// ---- Display -------------------------------------------------------------

namespace detail {
struct DisplayValues {
    int screen_width = 1440;
    int screen_height = 900;
    int font_size_large = 67;
    int font_size_medium = 49;
    int font_size_small = 34;
};
inline DisplayValues display_values;
}  // namespace detail

// Read-only views; set once by init_display_constants() at start-up.
inline const int& SCREEN_WIDTH = detail::display_values.screen_width;
inline const int& SCREEN_HEIGHT = detail::display_values.screen_height;
inline const int& FONT_SIZE_LARGE = detail::display_values.font_size_large;
inline const int& FONT_SIZE_MEDIUM = detail::display_values.font_size_medium;
inline const int& FONT_SIZE_SMALL = detail::display_values.font_size_small;

// Fixes the screen size and derives the three font sizes from its height.
void init_display_constants(int width, int height);

struct FontSizes {
    int large = 0;
    int medium = 0;
    int small = 0;
};
// The three font sizes a window of this height gets.
FontSizes font_sizes_for(int screen_height);

struct Palette {
    Color WHITE;
    Color BLACK;
    Color DARK_GRAY;
    Color LIGHT_GRAY;
    Color BACKGROUND;
    Color PANEL;
    Color PANEL_BORDER;
    Color SUCCESS;
    Color ERROR;
    Color ACCENT;
    Color HEADER;
    Color SOFT_BLUE;
};

inline constexpr Palette COLORS{
    {255, 255, 255}, {50, 52, 62},    {108, 112, 126}, {234, 237, 245},
    {248, 249, 254}, {234, 238, 250}, {160, 172, 206}, {73, 171, 112},
    {215, 95, 95},   {250, 191, 96},  {98, 114, 172},  {226, 233, 250},
};

// The completion overlays' white veil, the one colour outside the palette.
inline constexpr Color VEIL_COLOR{255, 255, 255, 222};

// ---- Engine --------------------------------------------------------------

inline constexpr int FPS = 60;
inline constexpr int FEEDBACK_DURATION = 72;
// A miss with its right answer shown stays this long at least, at any pace.
inline constexpr int ANSWER_SHOWN_FRAMES = 4 * FPS;

enum class GameState { MENU, PLAYING, FEEDBACK, LEVEL_COMPLETE, GAME_COMPLETE, LICENSE };

struct GameStateEntry {
    GameState state;
    std::string_view key;
    std::string_view name;
};

inline constexpr std::array<GameStateEntry, 6> GAME_STATES{{
    {GameState::MENU, "MENU", "menu"},
    {GameState::PLAYING, "PLAYING", "playing"},
    {GameState::FEEDBACK, "FEEDBACK", "feedback"},
    {GameState::LEVEL_COMPLETE, "LEVEL_COMPLETE", "level_complete"},
    {GameState::GAME_COMPLETE, "GAME_COMPLETE", "game_complete"},
    {GameState::LICENSE, "LICENSE", "license"},
}};

std::string_view state_name(GameState state);

// ---- Content -------------------------------------------------------------

inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int OPTION_COUNT = 4;

struct FactEntry {
    std::string fact;
    std::string question;
    std::string answer;
    std::vector<std::string> wrong;
    // A family fact's photo as a PNG; the built-in facts have none.
    std::string photo{};
};

struct FillerEntry {
    std::string question;
    std::string answer;
    std::vector<std::string> wrong;
};

extern const std::vector<FactEntry> FACTS;
extern const std::vector<FillerEntry> FILLERS;

}  // namespace hwirodam
