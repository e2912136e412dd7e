// Any canvas metrics (NaN and infinities included), any event coordinates and
// any screen size through the pointer mapping: a position, when there is
// one, lies within 0..W x 0..H; with usable numbers it is the one the
// mapping rules give.
#include "fuzz_support.h"
#include "platform_utils.h"

#include <SDL.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace hwirodam::fuzz {
namespace {

// Drives the pointer mapping with fuzz-chosen pages, points and events and checks the answers
// against a calculation made here. The initializer installs one metrics callback for the whole
// process, and it reads the shared page state at the moment it is called. So an input must fill
// that state before its first mapping call. One input makes two calls, first with a raw client
// point and then with an SDL event, and both answers get the same range check before the exact
// ones.
enum class Page { Absent, NoMetrics, Metrics, Throws };

struct PageState {
    Page page = Page::Absent;
    CanvasMetrics metrics;
};

// Function-local static shared by the installed callback and the fuzz entry point. It survives
// from one input to the next, so an input has to overwrite the page and all eight metrics.
PageState& page() {
    static PageState p;
    return p;
}

// Once the input bytes run out the provider returns the lowest choice, so this takes case 0 and
// its first entry: exhausted input yields NaN.
double any_double(FuzzedDataProvider& in) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return in.PickValueInArray(
                {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -0.0, 1.0, -1.0,
                 std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                 std::numeric_limits<double>::denorm_min(), 1e-300, 1440.0, 900.0});
        case 1: {
            // Any bit pattern: every NaN payload, subnormals, the lot.
            std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        default:
            return in.ConsumeFloatingPointInRange(-4000.0, 4000.0);
    }
}

float any_float(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
        float v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    return static_cast<float>(in.ConsumeFloatingPointInRange(-2.0, 3.0));
}

std::optional<double> maybe(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        return std::nullopt;
    }
    return any_double(in);
}

bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

// An empty result passes; whether a position must exist is for the caller to check. The upper ends
// are inclusive because a ratio of 1 scales to the full extent.
void check_within(const std::optional<Point>& p, int w, int h, const char* what) {
    if (p) {
        FUZZ_REQUIRE(p->x >= 0 && p->x <= w && p->y >= 0 && p->y <= h,
                     "%s gave (%d, %d) on a %d x %d screen", what, p->x, p->y, w, h);
    }
}

// Clamps, then truncates: 0.5 on an extent of 5 gives 2, and 1.7 or infinity gives 5. NaN would
// also give 5, because std::min keeps 1.0 when the comparison fails, so callers rule NaN out
// first.
int scaled(double ratio, int extent) {
    return static_cast<int>(std::max(0.0, std::min(1.0, ratio)) * static_cast<double>(extent));
}

}  // namespace
}  // namespace hwirodam::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace hwirodam::fuzz;
    hwirodam::set_canvas_metrics_source([]() -> std::optional<hwirodam::CanvasMetrics> {
        switch (page().page) {
            case Page::Absent:
            case Page::NoMetrics:
                return std::nullopt;
            // Counts as no metrics in the checks below, so an exception must lead to the same
            // results as an empty answer.
            case Page::Throws:
                throw std::runtime_error("page unreachable");
            case Page::Metrics:
                break;
        }
        return page().metrics;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace hwirodam;
    using namespace hwirodam::fuzz;
    FuzzedDataProvider in(data, size);

    const int w = in.ConsumeIntegralInRange(0, 8192);
    const int h = in.ConsumeIntegralInRange(0, 8192);
    // Only the size of the screen matters here: no pixels are allocated.
    SurfacePtr screen(
        SDL_CreateRGBSurfaceWithFormatFrom(nullptr, w, h, 32, 0, SDL_PIXELFORMAT_ARGB8888));
    FUZZ_REQUIRE(screen != nullptr, "no %d x %d surface: %s", w, h, SDL_GetError());

    PageState& p = page();
    p.page = static_cast<Page>(in.ConsumeIntegralInRange(0, 3));
    CanvasMetrics& m = p.metrics;
    m.left = maybe(in);
    m.top = maybe(in);
    m.width = maybe(in);
    m.height = maybe(in);
    m.client_x = maybe(in);
    m.client_y = maybe(in);
    m.viewport_width = maybe(in);
    m.viewport_height = maybe(in);
    const bool metrics = p.page == Page::Metrics;

    // A client point straight through the mapping.
    const double cx = any_double(in);
    const double cy = any_double(in);
    const std::optional<Point> mapped = _map_web_client_to_screen(screen.get(), cx, cy);
    check_within(mapped, w, h, "_map_web_client_to_screen");
    const bool usable = metrics && finite(m.left) && finite(m.top) && finite(m.width) &&
                        finite(m.height) && *m.width != 0.0 && *m.height != 0.0;
    // Not the exact opposite of usable: infinite or NaN metrics, with no field missing or zero,
    // satisfy neither test and get the range check alone. Presence is tested before each
    // dereference; -0.0 equals 0.0 and counts as zero.
    if (!metrics || (m.width && *m.width == 0.0) || (m.height && *m.height == 0.0) || !m.left ||
        !m.top || !m.width || !m.height) {
        FUZZ_REQUIRE(!mapped, "a position without a usable canvas");
    }
    if (usable && std::isfinite(cx) && std::isfinite(cy)) {
        // With left 0, width 1440 and w 1000, cx 720 gives 0.5 and x 500. Finite operands can
        // still overflow to infinity, which scaled clamps to an edge.
        const double rx = (cx - *m.left) / *m.width;
        const double ry = (cy - *m.top) / *m.height;
        if (!std::isnan(rx) && !std::isnan(ry)) {
            FUZZ_REQUIRE(mapped && mapped->x == scaled(rx, w) && mapped->y == scaled(ry, h),
                         "client (%g, %g) on canvas %g %g %g %g", cx, cy, *m.left, *m.top, *m.width,
                         *m.height);
        }
    }

    // An event.
    SDL_Event e{};
    const int kind = in.ConsumeIntegralInRange(0, 5);
    if (kind <= 1) {
        e.type = kind == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x =
            in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-5, w + 5);
        e.button.y =
            in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-5, h + 5);
    } else if (kind <= 4) {
        e.type = kind == 2 ? SDL_FINGERDOWN : kind == 3 ? SDL_FINGERUP : SDL_FINGERMOTION;
        e.tfinger.x = any_float(in);
        e.tfinger.y = any_float(in);
    } else {
        // None of these, mouse motion included, may give a position when the page has no metrics.
        e.type = in.PickValueInArray({SDL_KEYDOWN, SDL_MOUSEWHEEL, SDL_QUIT, SDL_MOUSEMOTION});
    }
    const std::optional<Point> pos = get_touch_pos(e, screen.get());
    check_within(pos, w, h, "get_touch_pos");

    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        // A mouse press inside the screen is its own position, whatever the page says.
        const bool inside =
            e.button.x >= 0 && e.button.x <= w && e.button.y >= 0 && e.button.y <= h;
        // The far edges x == w and y == h count as inside. A press outside gets only the range
        // check.
        if (inside) {
            FUZZ_REQUIRE(pos && pos->x == e.button.x && pos->y == e.button.y, "mouse (%d, %d)",
                         e.button.x, e.button.y);
        }
    } else if (kind <= 4) {
        // Widened to double so that scaled works on the exact float value. With metrics present,
        // fingers get only the range check.
        const double fx = e.tfinger.x;
        const double fy = e.tfinger.y;
        // Without a page the finger's own fractions decide.
        if (!metrics && !std::isnan(fx) && !std::isnan(fy)) {
            FUZZ_REQUIRE(pos && pos->x == scaled(fx, w) && pos->y == scaled(fy, h),
                         "finger (%g, %g) on %d x %d", fx, fy, w, h);
        }
    } else if (!metrics) {
        FUZZ_REQUIRE(!pos, "a position for an event without coordinates");
    }
    return 0;
}
