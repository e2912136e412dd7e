/*
 * Picks the next focus by comparing rectangle centres and keeps no state; the caller holds the
 * index. Each rectangle lying strictly in the key's direction gets a score and the lowest wins;
 * with no candidate, the far line of the layout decides. Drawing is separate: focus_ring() works
 * out the geometry and draw_rect_focus() only outlines it.
 */
#include "keyboard_nav.h"

#include "surface_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace hwirodam {
namespace {

constexpr int MIN_RING_RADIUS = 8;

Point _rect_center(const Rect& r) { return Point{r.centerx(), r.centery()}; }

bool _direction_matches(SDL_Keycode key, int dx, int dy) {
    switch (key) {
        case SDLK_LEFT:
            return dx < 0;
        case SDLK_RIGHT:
            return dx > 0;
        case SDLK_UP:
            return dy < 0;
        case SDLK_DOWN:
            return dy > 0;
        default:
            return false;
    }
}

// Distance along the key's axis, positive for a rectangle that passed _direction_matches(). The
// default branch serves SDLK_DOWN, since move_rect_focus() has turned other keys away by then.
int _primary_delta(SDL_Keycode key, int dx, int dy) {
    switch (key) {
        case SDLK_LEFT:
            return -dx;
        case SDLK_RIGHT:
            return dx;
        case SDLK_UP:
            return -dy;
        default:
            return dy;
    }
}

bool _is_horizontal(SDL_Keycode key) { return key == SDLK_LEFT || key == SDLK_RIGHT; }

// Distance across the key's axis, without sign: being 30 above or 30 below counts the same.
int _secondary_delta(SDL_Keycode key, int dx, int dy) {
    return _is_horizontal(key) ? std::abs(dy) : std::abs(dx);
}

// Nothing lies in the key's direction: the rectangle on the far line of the
// layout nearest across the key's axis, the earliest among equals.
int _far_edge(const std::vector<Rect>& rects, Point current, SDL_Keycode key) {
    const auto along = [&](const Rect& r) {
        return _is_horizontal(key) ? r.centerx() : r.centery();
    };
    const bool smallest = key == SDLK_LEFT || key == SDLK_UP;
    // Needs at least one rectangle; move_rect_focus() returns early for an empty list.
    int extreme = along(rects.front());
    for (const Rect& r : rects) {
        extreme = smallest ? std::min(extreme, along(r)) : std::max(extreme, along(r));
    }
    int best = -1;
    int best_across = 0;
    for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
        const Rect& r = rects[static_cast<size_t>(i)];
        // Only centres exactly on the extreme line count; one pixel short of it is already out.
        if (along(r) != extreme) {
            continue;
        }
        const Point c = _rect_center(r);
        const int across = _secondary_delta(key, c.x - current.x, c.y - current.y);
        // The strict comparison keeps the earlier rectangle when two are equally near.
        if (best < 0 || across < best_across) {
            best = i;
            best_across = across;
        }
    }
    return best;
}

}  // namespace

int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index,
                    SDL_Keycode key) {
    const int count = static_cast<int>(rects.size());
    if (count == 0) {
        return 0;
    }
    int current = current_index.value_or(0);
    if (current < 0 || current >= count) {
        current = 0;
    }
    // Any other key leaves the focus alone, but the index returned is the corrected one: -1 comes
    // back as 0.
    if (key != SDLK_LEFT && key != SDLK_RIGHT && key != SDLK_UP && key != SDLK_DOWN) {
        return current;
    }
    const Point origin = _rect_center(rects[static_cast<size_t>(current)]);
    using Score = std::tuple<int, int, double, int>;
    bool found = false;
    Score best{};
    for (int i = 0; i < count; ++i) {
        if (i == current) {
            continue;
        }
        const Point c = _rect_center(rects[static_cast<size_t>(i)]);
        const int dx = c.x - origin.x;
        const int dy = c.y - origin.y;
        if (!_direction_matches(key, dx, dy)) {
            continue;
        }
        // Tuples compare from the left, so the step along the axis outweighs any sideways offset.
        // For SDLK_RIGHT from (0, 0), a centre at (50, 200) beats one at (60, 0), because 50 < 60.
        // The index comes last and settles full ties for the earlier rectangle.
        const Score score{_primary_delta(key, dx, dy), _secondary_delta(key, dx, dy),
                          std::hypot(static_cast<double>(dx), static_cast<double>(dy)), i};
        if (!found || score < best) {
            best = score;
            found = true;
        }
    }
    if (found) {
        return std::get<3>(best);
    }
    // The current centre already lies on the extreme line here, at distance 0 across, so the focus
    // stays in place unless an earlier rectangle shares that centre. With centres at x 100, 200
    // and 300, SDLK_RIGHT on the last one stays there.
    return _far_edge(rects, origin, key);
}

FocusRing focus_ring(const Rect& rect, int padding, int radius) {
    const Rect ring = rect.inflate(2 * padding, 2 * padding);
    // A 100 x 40 rectangle with padding 6 gives a 112 x 52 ring and min(18, 56, 26) = 18. An 8 x 8
    // one gives 20 x 20 and radius 10. The minimum is applied last, so it wins even where half the
    // shorter side is less than 8.
    return FocusRing{ring, std::max(MIN_RING_RADIUS, std::min({radius, ring.w / 2, ring.h / 2}))};
}

void draw_rect_focus(SDL_Surface* screen, const Rect& rect, Color color, int padding, int width,
                     int radius) {
    const FocusRing ring = focus_ring(rect, padding, radius);
    outline_rounded_rect(screen, ring.rect, color, ring.radius, width);
}

}  // namespace hwirodam
