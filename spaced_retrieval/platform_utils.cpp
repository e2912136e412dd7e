#include "platform_utils.h"

#include "../shared/user_data_dir.h"

#include "../shared/shared_session_logger.h"
#include "../shared/user_data_dir.h"
#include "../shared/utf8.h"
#include "constants.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace hwirodam {

namespace fs = std::filesystem;

// ---- Platform ------------------------------------------------------------

std::string platform_identifier() {
#if defined(__EMSCRIPTEN__)
    return "emscripten";
#elif defined(_WIN32)
    return "win32";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#elif defined(__FreeBSD__)
    return "freebsd";
#elif defined(__OpenBSD__)
    return "openbsd";
#elif defined(__NetBSD__)
    return "netbsd";
#else
    return "unknown";
#endif
}

// A prefix test, not a search: "darwin" contains "win" but does not start with it, so macOS is not
// taken for Windows.
bool is_windows_identifier(std::string_view identifier) { return identifier.starts_with("win"); }
bool is_macos_identifier(std::string_view identifier) { return identifier.starts_with("darwin"); }
bool is_linux_identifier(std::string_view identifier) { return identifier.starts_with("linux"); }

// An identifier outside the three known families comes back unchanged, so "freebsd" is shown as
// "freebsd".
std::string platform_display_name(std::string_view identifier) {
    if (is_windows_identifier(identifier)) {
        return "Windows";
    }
    if (is_macos_identifier(identifier)) {
        return "macOS";
    }
    if (is_linux_identifier(identifier)) {
        return "Linux";
    }
    return std::string(identifier);
}

bool is_windows() { return is_windows_identifier(platform_identifier()); }
bool is_macos() { return is_macos_identifier(platform_identifier()); }
bool is_linux() { return is_linux_identifier(platform_identifier()); }

std::string get_platform() { return platform_display_name(platform_identifier()); }

// On Linux the order of calls matters: the audio variable has to be in place before SDL opens
// audio, and the framebuffer hint before the window's surface is first requested.
void setup_display_environment() {
#ifdef _WIN32
    // Looked up at run time: older systems lack the call, and then we carry on.
    if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
        using SetAwareFn = BOOL(WINAPI*)();
        auto set_aware = reinterpret_cast<SetAwareFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
        if (set_aware != nullptr) {
            set_aware();
        }
        FreeLibrary(user32);
    }
#elif !defined(__EMSCRIPTEN__)
    if (is_linux()) {
        // overwrite = 0: a variable already present, even empty, is the user's choice.
        setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
        // The game shows one software surface a frame. SDL would pass it
        // through a GL texture, which on a machine without a GPU driver is
        // software GL at a whole core; X11 shows the surface itself. Only
        // X11 is sure to have such a framebuffer, and a value in the
        // environment still wins over this one.
        const char* driver = SDL_GetCurrentVideoDriver();
        // SDL reports no driver until its video subsystem is up, so a call made earlier than that
        // leaves the hint unset.
        if (driver != nullptr && std::string_view(driver) == "x11") {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
#endif
}

// ---- Display -------------------------------------------------------------

std::optional<std::pair<int, int>> query_desktop_size() {
    // The browser's canvas has its size of its own; its code need not ask.
    if constexpr (IS_WEB_PLATFORM) return std::nullopt;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::nullopt;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 && SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return std::nullopt;
    }
    return std::pair{mode.w, mode.h};
}

std::optional<Rect> query_usable_area() {
    if constexpr (IS_WEB_PLATFORM) return std::nullopt;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::nullopt;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) {
        return std::nullopt;
    }
    return Rect{r.x, r.y, r.w, r.h};
}

// Takes a margin off the desktop, clamps the result, shrinks it to the usable area and finally
// applies the minimum size. A 1366 x 768 desktop gives a width of 1366 - 60 = 1306, while 768 - 90
// = 678 is raised to 740; the usable area may then lower either one. Both queries are parameters,
// so a caller can supply measurements without a real display, and an empty query counts as no
// answer.
std::pair<int, int> get_optimal_screen_size(const DesktopQuery& query,
                                            const UsableAreaQuery& usable) {
    constexpr std::pair<int, int> fallback{1440, 900};
    if constexpr (IS_WEB_PLATFORM) {
        return fallback;
    }
    // No desktop reads as 0 x 0.
    std::pair<int, int> desktop{0, 0};
    std::optional<Rect> area;
    try {
        if (query) {
            desktop = query().value_or(desktop);
        }
        if (usable) {
            area = usable();
        }
    } catch (...) {
        // Reached when either query throws. A desktop size already read is dropped too, so the
        // fallback size is returned instead of one based on half a measurement.
        desktop = {0, 0};
    }
    // A mode with no area is a failed measurement, not a tiny desktop.
    const auto [desktop_w, desktop_h] = desktop;
    if (desktop_w <= 0 || desktop_h <= 0) {
        return fallback;
    }
    // 64-bit so that no reported size can overflow the subtraction.
    long long w = std::clamp(static_cast<long long>(desktop_w) - 60, 1100LL, 1440LL);
    long long h = std::clamp(static_cast<long long>(desktop_h) - 90, 740LL,
                             static_cast<long long>(MAX_SCREEN_HEIGHT));
    if (area && area->w > 0 && area->h > 0) {
        // The title bar and the close button stay on the desktop.
        w = std::min(w, static_cast<long long>(area->w) - WINDOW_FRAME_WIDTH);
        h = std::min(h, static_cast<long long>(area->h) - WINDOW_FRAME_HEIGHT);
    }
    // The minimums come last and so win over the usable area: on a very small desktop the window
    // may be larger than the space available.
    w = std::max<long long>(w, MIN_SCREEN_WIDTH);
    h = std::max<long long>(h, MIN_SCREEN_HEIGHT);
    return {static_cast<int>(w), static_cast<int>(h)};
}

std::pair<int, int> window_size_for(int frame_w, int frame_h,
                                    std::optional<std::pair<int, int>> desktop,
                                    std::optional<Rect> usable) {
    if (!desktop || desktop->first <= 0 || desktop->second <= 0 || frame_w <= 0 || frame_h <= 0) {
        return {frame_w, frame_h};
    }
    double scale = std::min(static_cast<double>(desktop->first) / FULL_HD_WIDTH,
                            static_cast<double>(desktop->second) / FULL_HD_HEIGHT);
    if (usable && usable->w > 0 && usable->h > 0) {
        // The scaled window with its frame still fits where windows may go.
        scale = std::min({scale, static_cast<double>(usable->w - WINDOW_FRAME_WIDTH) / frame_w,
                          static_cast<double>(usable->h - WINDOW_FRAME_HEIGHT) / frame_h});
    }
    if (scale <= 1.0) {
        return {frame_w, frame_h};
    }
    return {static_cast<int>(frame_w * scale), static_cast<int>(frame_h * scale)};
}

std::pair<int, int> minimum_window_size(int frame_w, int frame_h) {
    if (frame_w <= 0 || frame_h <= 0) {
        return {MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT};
    }
    const double scale = std::min(1.0, std::max(static_cast<double>(MIN_SCREEN_WIDTH) / frame_w,
                                                static_cast<double>(MIN_SCREEN_HEIGHT) / frame_h));
    return {static_cast<int>(std::ceil(frame_w * scale)),
            static_cast<int>(std::ceil(frame_h * scale))};
}

// Centres the window in the usable area and returns the corner of its content, below the title
// bar. With 1920 usable and a width of 1440, x moves in by 480 / 2 = 240. When the window does not
// fit, the free space is negative and the offset stays 0, so it overflows to the right and bottom
// and the title bar remains reachable.
Point window_position(const Rect& usable, int width, int height) {
    const int free_w = usable.w - width;
    const int free_h = usable.h - WINDOW_FRAME_HEIGHT - height;
    return Point{usable.x + std::max(0, free_w / 2),
                 usable.y + WINDOW_TITLE_HEIGHT + std::max(0, free_h / 2)};
}

// ---- Resources -----------------------------------------------------------

namespace {

// A function-local static is built at first use, so the order in which other globals are
// initialised does not matter.
std::optional<fs::path>& base_override() {
    static std::optional<fs::path> value;
    return value;
}

#if !defined(__EMSCRIPTEN__)
std::optional<fs::path> executable_dir() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return std::nullopt;
    }
    fs::path dir = utf8_path(base);
    // SDL allocates this string and the caller owns it; the path has its own copy by now.
    SDL_free(base);
    return dir;
}

// Empty means a development run, or an executable whose location SDL cannot tell; the callers
// treat both alike.
std::optional<fs::path> installed_data_dir() {
    if (auto dir = executable_dir()) {
        return packaged_data_dir(*dir);
    }
    return std::nullopt;
}
#endif

}  // namespace

// packaged_data_dir differs by system: platform_paths_*.cpp.

bool is_packaged_run() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return installed_data_dir().has_value();
#endif
}

// Passing an empty optional removes the override. It redirects resource lookups alone:
// is_packaged_run and session_log_dir still look at the real installation.
void set_resource_base_override(std::optional<fs::path> base) { base_override() = std::move(base); }

fs::path resource_base_dir() {
    if (base_override()) {
        return *base_override();
    }
#if defined(__EMSCRIPTEN__)
    return fs::path("/");
#else
    if (auto data = installed_data_dir()) {
        return *data;
    }
    return utf8_path(HWIRODAM_DEV_DATA_DIR);
#endif
}

std::string get_resource_path(const std::string& relative_path) {
    // Joining with an absolute path discards the base, so the argument has to be relative.
    return (resource_base_dir() / utf8_path(relative_path)).string();
}

fs::path session_log_dir() {
#if defined(__EMSCRIPTEN__)
    return fs::path("/session_logs");
#else
    // An installed copy prefers the folder its platform names, then the user's own; an empty path
    // tells the caller that neither exists. A development run takes the shared default instead.
    if (auto data = installed_data_dir()) {
        if (auto dir = packaged_log_dir(*data)) {
            return *dir;
        }
        // Never the program's own folder, which its README says may be
        // deleted: with no per-user folder at all the rows are printed.
        if (auto dir = user_session_log_dir(PROGRAM_FOLDER)) {
            return *dir;
        }
        return fs::path();
    }
    return default_session_log_dir();
#endif
}

fs::path player_data_dir() {
#if defined(__EMSCRIPTEN__)
    return fs::path("/player");
#else
    // The per-user folder the records use too.
    if (const std::optional<fs::path> dir = user_data_dir(PROGRAM_FOLDER)) {
        return *dir / "settings";
    }
    // No folder of the player's own: nothing is kept between runs.
    return {};
#endif
}

// Builds the path without checking that the file exists, so a caller has to cope with a missing
// one.
std::optional<fs::path> family_facts_file() {
#if defined(__EMSCRIPTEN__)
    return std::nullopt;
#else
    const std::optional<fs::path> data = user_data_dir(PROGRAM_FOLDER);
    if (!data) {
        return std::nullopt;
    }
    return *data / "family" / "family_facts.json";
#endif
}

const std::string FONT_RELATIVE_PATH = (fs::path("assets") / "fonts" / "malgun.ttf").string();

std::string font_name_for(std::string_view identifier) {
    if (is_windows_identifier(identifier)) {
        return "malgungothic";
    }
    if (is_macos_identifier(identifier)) {
        return "applegothic";
    }
    return "notosanscjkkr";
}

std::string get_font_name() { return font_name_for(platform_identifier()); }

// The first candidate that exists wins, so the order of the list is the order of preference.
std::optional<std::string> get_font_path() {
    for (const std::string& candidate :
         {FONT_RELATIVE_PATH, std::string("malgun.ttf"), std::string("NotoSansKR-VF.ttf")}) {
        std::string path = get_resource_path(candidate);
        std::error_code ec;
        // With the error code, a location that cannot be examined counts as absent and the search
        // goes on, where the other overload would throw.
        if (fs::exists(utf8_path(path), ec)) {
            return path;
        }
    }
    return std::nullopt;
}

// The system-font lookup and the font chain live in system_font_*.cpp and
// ui_font.cpp.

// ---- Pointer mapping -----------------------------------------------------

namespace {

CanvasMetricsSource& metrics_source() {
    static CanvasMetricsSource source;
    return source;
}

// Turns NaN and infinities into an absent value, so later code needs to test only for presence.
void drop_non_finite(std::optional<double>& member) {
    if (member && !std::isfinite(*member)) {
        member.reset();
    }
}

bool usable_screen(const SDL_Surface* screen) {
    return screen != nullptr && screen->w >= 0 && screen->h >= 0;
}

// ratio in 0..1 times the extent, truncated; the caller rules out NaN.
int scale_to(double ratio, int extent) {
    // A ratio of 1.0 gives the extent itself, one past the last pixel index: with an extent of
    // 1440, 0.5 gives 720 and 1.0 gives 1440. window_to_frame lowers that to 1439.
    return static_cast<int>(_clamp(ratio, 0.0, 1.0) * static_cast<double>(extent));
}

}  // namespace

void set_canvas_metrics_source(CanvasMetricsSource source) { metrics_source() = std::move(source); }

// A NaN value comes out as the maximum, because comparisons with NaN are false. Callers therefore
// test for NaN first, or a meaningless position would become a press at the far edge.
double _clamp(double value, double minimum, double maximum) {
    return std::max(minimum, std::min(maximum, value));
}

std::optional<CanvasMetrics> _get_web_canvas_metrics() {
    const CanvasMetricsSource& source = metrics_source();
    if (!source) {
        return std::nullopt;
    }
    std::optional<CanvasMetrics> metrics;
    try {
        metrics = source();
    } catch (...) {
        // An unreachable page counts as no metrics.
        return std::nullopt;
    }
    if (metrics) {
        for (auto* member :
             {&metrics->left, &metrics->top, &metrics->width, &metrics->height, &metrics->client_x,
              &metrics->client_y, &metrics->viewport_width, &metrics->viewport_height}) {
            drop_non_finite(*member);
        }
    }
    return metrics;
}

// Converts page coordinates to screen pixels through the canvas's place on the page. With the
// canvas at left 100, 720 wide, and a screen 1440 wide, client x 460 gives (460 - 100) / 720 =
// 0.5, so pixel 720. Points outside the canvas are pulled to its nearest edge.
std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y) {
    const auto metrics = _get_web_canvas_metrics();
    if (!metrics || !usable_screen(screen)) {
        return std::nullopt;
    }
    const auto& m = *metrics;
    // Width and height are divisors below, so zero is refused just like a missing value.
    if (!m.width || *m.width == 0.0 || !m.height || *m.height == 0.0 || !m.left || !m.top) {
        return std::nullopt;
    }
    const double rx = (client_x - *m.left) / *m.width;
    const double ry = (client_y - *m.top) / *m.height;
    // NaN would otherwise pass the clamp and reach the integer conversion.
    if (std::isnan(rx) || std::isnan(ry)) {
        return std::nullopt;
    }
    return Point{scale_to(rx, screen->w), scale_to(ry, screen->h)};
}

// Finds the largest centred rectangle with the frame's proportions inside the window. A 1440 x 900
// frame in a 1920 x 1080 window compares 1920 * 900 = 1728000 with 1080 * 1440 = 1555200; the
// window is too wide, so the width becomes 1555200 / 900 = 1728 and bands of 96 stay left and
// right.
FrameViewport fit_frame(int frame_w, int frame_h, int window_w, int window_h) {
    FrameViewport v;
    v.window_w = std::max(0, window_w);
    v.window_h = std::max(0, window_h);
    v.frame_w = std::max(0, frame_w);
    v.frame_h = std::max(0, frame_h);
    // A minimised window or an empty frame has no scale; the frame is then placed unscaled at the
    // origin and nothing is divided by zero.
    if (v.frame_w == 0 || v.frame_h == 0 || v.window_w == 0 || v.window_h == 0) {
        v.frame = Rect{0, 0, v.frame_w, v.frame_h};
        return v;
    }
    if (v.window_w == v.frame_w && v.window_h == v.frame_h) {
        v.frame = Rect{0, 0, v.frame_w, v.frame_h};
        return v;
    }
    // The smaller of the two scales fits; the other side gets bands.
    const long long lhs = static_cast<long long>(v.window_w) * v.frame_h;
    const long long rhs = static_cast<long long>(v.window_h) * v.frame_w;
    int w = v.window_w;
    int h = v.window_h;
    if (lhs > rhs) {
        w = static_cast<int>(rhs / v.frame_h);
    } else {
        h = static_cast<int>(lhs / v.frame_w);
    }
    // In an extremely narrow or flat window the division can round a side down to 0; at least 1
    // keeps the rectangle usable as a divisor in window_to_frame.
    v.frame = Rect{(v.window_w - w) / 2, (v.window_h - h) / 2, std::max(1, w), std::max(1, h)};
    return v;
}

// The inverse of fit_frame's placement. With a 1440-wide frame drawn 1728 wide at x = 96, window x
// 960 gives (960 - 96) / 1728 = 0.5, so frame x 720; x 50 lies in the left band and gives 0.
Point window_to_frame(const FrameViewport& v, double x, double y) {
    if (v.frame.w <= 0 || v.frame.h <= 0 || std::isnan(x) || std::isnan(y)) {
        return Point{0, 0};
    }
    const double fx = (x - v.frame.x) / v.frame.w;
    const double fy = (y - v.frame.y) / v.frame.h;
    // Onto the last pixel at most: a press in a band is a press on the edge.
    const auto onto = [](double ratio, int extent) {
        const int value = scale_to(ratio, extent);
        return std::min(value, std::max(0, extent - 1));
    };
    return Point{onto(fx, v.frame_w), onto(fy, v.frame_h)};
}

// Mouse buttons are resolved from the event alone. Other events try the page's pointer position
// first, then the finger's fractions through the page's viewport, then those fractions against the
// window or screen. Empty means the event has no usable position.
std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen,
                                   const std::optional<FrameViewport>& viewport) {
    // The window and the frame are the same size: the event's own terms.
    const bool scaled = viewport && (viewport->window_w != viewport->frame_w ||
                                     viewport->window_h != viewport->frame_h);
    if (!usable_screen(screen)) {
        return std::nullopt;
    }
    const int w = screen->w;
    const int h = screen->h;

    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const int x = event.button.x;
        const int y = event.button.y;
        if (scaled) {
            if (x < 0 || x > viewport->window_w || y < 0 || y > viewport->window_h) {
                return std::nullopt;
            }
            return window_to_frame(*viewport, x, y);
        }
        // The window reports presses inside itself; anything else is no press on the screen.
        if (x < 0 || x > w || y < 0 || y > h) {
            return std::nullopt;
        }
        return Point{x, y};
    }

    const bool is_finger = event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP ||
                           event.type == SDL_FINGERMOTION;
    const double fx = is_finger ? static_cast<double>(event.tfinger.x) : 0.0;
    const double fy = is_finger ? static_cast<double>(event.tfinger.y) : 0.0;

    if (const auto metrics = _get_web_canvas_metrics()) {
        // Not limited to fingers: any event other than a mouse button gets the page's pointer
        // position when the page reports one.
        if (metrics->client_x && metrics->client_y) {
            if (auto pos =
                    _map_web_client_to_screen(screen, *metrics->client_x, *metrics->client_y)) {
                return pos;
            }
        }
        // Finger coordinates are fractions, so multiplying by the viewport size turns them into
        // page coordinates that can go through the same canvas mapping.
        if (is_finger && metrics->viewport_width && *metrics->viewport_width != 0.0 &&
            metrics->viewport_height && *metrics->viewport_height != 0.0) {
            if (auto pos = _map_web_client_to_screen(screen, fx * *metrics->viewport_width,
                                                     fy * *metrics->viewport_height)) {
                return pos;
            }
        }
    }

    // Reached when there are no metrics or none of them gave a position, as on a desktop where no
    // metrics source is set.
    if (is_finger) {
        if (std::isnan(fx) || std::isnan(fy)) {
            return std::nullopt;
        }
        if (scaled) {
            // Fractions of the whole window, which the frame need not fill.
            return window_to_frame(*viewport, _clamp(fx, 0.0, 1.0) * viewport->window_w,
                                   _clamp(fy, 0.0, 1.0) * viewport->window_h);
        }
        return Point{scale_to(fx, w), scale_to(fy, h)};
    }
    return std::nullopt;
}

}  // namespace hwirodam
