// Platform preparation, display measurement, resource paths, UI fonts,
// the platform name and pointer position mapping.
#pragma once

#include "../shared/font.h"
#include "../shared/types.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hwirodam {

// ---- Platform ------------------------------------------------------------

// Short lower-case name of the target OS: "linux", "win32", "darwin", "emscripten".
std::string platform_identifier();
// The prefix rules, for any identifier.
bool is_windows_identifier(std::string_view identifier);
bool is_macos_identifier(std::string_view identifier);
bool is_linux_identifier(std::string_view identifier);
// "Windows", "macOS", "Linux" or the identifier itself.
std::string platform_display_name(std::string_view identifier);
bool is_windows();
bool is_macos();
bool is_linux();
// Display name for the banner: "Windows", "macOS", "Linux" or the identifier.
std::string get_platform();

// Windows: DPI awareness. Linux native: SDL_AUDIODRIVER=pulseaudio when unset.
void setup_display_environment();

// ---- Display -------------------------------------------------------------

// The desktop's current mode, or nothing when it cannot be read.
using DesktopQuery = std::function<std::optional<std::pair<int, int>>()>;
std::optional<std::pair<int, int>> query_desktop_size();

// The part of the desktop that windows may use (less panels and task bars).
using UsableAreaQuery = std::function<std::optional<Rect>()>;
std::optional<Rect> query_usable_area();

// Room a window manager's title bar and frame take around the window.
inline constexpr int WINDOW_FRAME_WIDTH = 16;
inline constexpr int WINDOW_FRAME_HEIGHT = 40;
inline constexpr int WINDOW_TITLE_HEIGHT = 32;
// The smallest window the game picks: its screens are laid out to fit it.
inline constexpr int MIN_SCREEN_WIDTH = 780;
inline constexpr int MIN_SCREEN_HEIGHT = 560;
// The tallest it picks, whose fonts are the largest.
inline constexpr int MAX_SCREEN_HEIGHT = 900;

// Desktop less (60, 90), clamped to 1100..1440 x 740..900, then made small
// enough that the window with its frame fits the usable area (never below
// MIN_SCREEN_WIDTH x MIN_SCREEN_HEIGHT); 1440 x 900 on failure (including a
// desktop reported with no area) and in the browser build.
std::pair<int, int> get_optimal_screen_size(const DesktopQuery& query = query_desktop_size,
                                            const UsableAreaQuery& usable = query_usable_area);
// Top-left corner for a window of that size: centred in the usable area with
// its title bar inside it.
Point window_position(const Rect& usable, int width, int height);

// ---- Resources -----------------------------------------------------------

// The directory `assets/` is resolved from: the installed data directory when
// running packaged, else the game's source directory.
std::filesystem::path resource_base_dir();
bool is_packaged_run();
// The installed data directory for a program in `executable_dir`, when
// <executable_dir>/../<data subdir>/assets exists.
std::optional<std::filesystem::path> packaged_data_dir(const std::filesystem::path& executable_dir);
// Where a packaged copy with data in `data_dir` logs; nullopt for the
// per-user data directory. Differs by system.
std::optional<std::filesystem::path> packaged_log_dir(const std::filesystem::path& data_dir);
// Tests point the base at a temporary directory; nullopt restores the default.
// Only resources follow the override, not session_log_dir().
void set_resource_base_override(std::optional<std::filesystem::path> base);

std::string get_resource_path(const std::string& relative_path);
// The program's own folder under the per-user data directory.
inline constexpr const char* PROGRAM_FOLDER = "hwirodam";

// Where session logs go: shared/session_logs in a development tree; when
// packaged, the per-user data directory (Linux, macOS) or the program's
// folder (Windows); /session_logs in the browser.
std::filesystem::path session_log_dir();
// The family's facts file, in the per-user data folder in every native run
// (a development tree included: the facts are private, never in the
// sources); the folder is made when the first fact is stored. Nothing when
// the system names no such folder, and in the browser, where the page
// keeps them.
std::optional<std::filesystem::path> family_facts_file();

extern const std::string FONT_RELATIVE_PATH;  // assets/fonts/malgun.ttf

// "malgungothic", "applegothic" or "notosanscjkkr".
std::string font_name_for(std::string_view identifier);
std::string get_font_name();
// First existing of assets/fonts/malgun.ttf, malgun.ttf, NotoSansKR-VF.ttf.
std::optional<std::string> get_font_path();
// Lower case, ASCII letters and digits only.
std::string simplify_font_name(const std::string& name);

struct SystemFontFile {
    std::string path;
    int index = 0;  // face within a collection (.ttc)
};
// Regular-style face of the installed family whose simplified name matches.
std::optional<SystemFontFile> find_system_font(const std::string& simplified_family);
// The most regular installed face of any family that has the Hangul
// syllables, for a system without the named family.
std::optional<SystemFontFile> find_hangul_system_font();
// Font file, then system family, then any installed Korean font, then the
// built-in font (saying so once on standard error). Never fails except when
// SDL_ttf itself cannot start (throws std::runtime_error).
Font load_ui_font(int size);
// The same chain with another system family in place of get_font_name().
Font load_ui_font(int size, const std::string& system_family);
// The font compiled into the program, always available.
Font load_builtin_font(int size);
// Whether `font` draws the game's Korean texts (the built-in font does not).
bool draws_korean(const Font& font);

// ---- Pointer mapping -----------------------------------------------------

// The page's __pavoxCanvasMetrics; any member may be absent.
struct CanvasMetrics {
    std::optional<double> left, top, width, height;
    std::optional<double> client_x, client_y;
    std::optional<double> viewport_width, viewport_height;
};

// The browser layer installs the reader of the page's metrics; without one
// (the native build) the metrics are absent. An empty function uninstalls it.
using CanvasMetricsSource = std::function<std::optional<CanvasMetrics>()>;
void set_canvas_metrics_source(CanvasMetricsSource source);

double _clamp(double value, double minimum, double maximum);
// The metrics read afresh; members that are not finite numbers count as absent.
std::optional<CanvasMetrics> _get_web_canvas_metrics();
std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y);
// Where the fixed-size frame lies in a window of any size: scaled to fit with
// its aspect kept and centred; the rest of the window is bands.
struct FrameViewport {
    int window_w = 0;
    int window_h = 0;
    int frame_w = 0;  // the frame's own size, the layout's coordinates
    int frame_h = 0;
    Rect frame;  // its place in the window, in window pixels
};
FrameViewport fit_frame(int frame_w, int frame_h, int window_w, int window_h);
// A point in window pixels back to the frame's coordinates; a point in a
// band lands on the frame's nearest edge.
Point window_to_frame(const FrameViewport& viewport, double x, double y);

// Screen position of a mouse-button or finger event, or nothing. A position,
// when given, always lies within 0..w x 0..h of `screen`. Natively the event
// is in window terms and goes back through `viewport` when one is given.
std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen,
                                   const std::optional<FrameViewport>& viewport = std::nullopt);

}  // namespace hwirodam
