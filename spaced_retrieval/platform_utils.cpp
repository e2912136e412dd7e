#include "platform_utils.h"

#include "constants.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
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

bool is_windows_identifier(std::string_view identifier) { return identifier.starts_with("win"); }
bool is_macos_identifier(std::string_view identifier) { return identifier.starts_with("darwin"); }
bool is_linux_identifier(std::string_view identifier) { return identifier.starts_with("linux"); }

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
    }
#endif
}

// ---- Display -------------------------------------------------------------

std::optional<std::pair<int, int>> query_desktop_size() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::nullopt;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 && SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return std::nullopt;
    }
    return std::pair{mode.w, mode.h};
}

std::pair<int, int> get_optimal_screen_size(const DesktopQuery& query) {
    constexpr std::pair<int, int> fallback{1440, 900};
    if constexpr (IS_WEB_PLATFORM) {
        return fallback;
    }
    std::optional<std::pair<int, int>> desktop;
    try {
        if (query) {
            desktop = query();
        }
    } catch (...) {
        desktop.reset();
    }
    // A mode with no area is a failed measurement, not a tiny desktop.
    if (!desktop || desktop->first <= 0 || desktop->second <= 0) {
        return fallback;
    }
    // 64-bit so that no reported size can overflow the subtraction.
    const long long w = std::clamp(static_cast<long long>(desktop->first) - 60, 1100LL, 1440LL);
    const long long h = std::clamp(static_cast<long long>(desktop->second) - 90, 740LL, 900LL);
    return {static_cast<int>(w), static_cast<int>(h)};
}

// ---- Resources -----------------------------------------------------------

namespace {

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
    fs::path dir = fs::u8path(base);
    SDL_free(base);
    return dir;
}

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
    return fs::u8path(HWIRODAM_DEV_DATA_DIR);
#endif
}

std::string get_resource_path(const std::string& relative_path) {
    return (resource_base_dir() / fs::u8path(relative_path)).string();
}

fs::path session_log_dir() {
#if defined(__EMSCRIPTEN__)
    return fs::path("/session_logs");
#else
    if (auto data = installed_data_dir()) {
        return *data / "session_logs";
    }
    return fs::u8path(HWIRODAM_SHARED_SOURCE_DIR) / "session_logs";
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

std::optional<std::string> get_font_path() {
    for (const std::string& candidate :
         {FONT_RELATIVE_PATH, std::string("malgun.ttf"), std::string("NotoSansKR-VF.ttf")}) {
        std::string path = get_resource_path(candidate);
        std::error_code ec;
        if (fs::exists(fs::u8path(path), ec)) {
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
    return static_cast<int>(_clamp(ratio, 0.0, 1.0) * static_cast<double>(extent));
}

}  // namespace

void set_canvas_metrics_source(CanvasMetricsSource source) { metrics_source() = std::move(source); }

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

std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y) {
    const auto metrics = _get_web_canvas_metrics();
    if (!metrics || !usable_screen(screen)) {
        return std::nullopt;
    }
    const auto& m = *metrics;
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

std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen) {
    if (!usable_screen(screen)) {
        return std::nullopt;
    }
    const int w = screen->w;
    const int h = screen->h;

    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const int x = event.button.x;
        const int y = event.button.y;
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
        if (metrics->client_x && metrics->client_y) {
            if (auto pos =
                    _map_web_client_to_screen(screen, *metrics->client_x, *metrics->client_y)) {
                return pos;
            }
        }
        if (is_finger && metrics->viewport_width && *metrics->viewport_width != 0.0 &&
            metrics->viewport_height && *metrics->viewport_height != 0.0) {
            if (auto pos = _map_web_client_to_screen(screen, fx * *metrics->viewport_width,
                                                     fy * *metrics->viewport_height)) {
                return pos;
            }
        }
    }

    if (is_finger) {
        if (std::isnan(fx) || std::isnan(fy)) {
            return std::nullopt;
        }
        return Point{scale_to(fx, w), scale_to(fy, h)};
    }
    return std::nullopt;
}

}  // namespace hwirodam
