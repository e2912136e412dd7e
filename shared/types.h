// Shared value types: colours, points and rectangles.
#pragma once

#include <cstdint>

namespace hwirodam {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

struct Point {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr int left() const { return x; }
    constexpr int top() const { return y; }
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    // Floor division, so odd negative widths still centre consistently.
    constexpr int centerx() const { return x + floor_half(w); }
    constexpr int centery() const { return y + floor_half(h); }

    // Grown by dw in width and dh in height about the same centre.
    constexpr Rect inflate(int dw, int dh) const {
        return Rect{x - floor_half(dw), y - floor_half(dh), w + dw, h + dh};
    }
    constexpr bool contains(int px, int py) const {
        return left() <= px && px < right() && top() <= py && py < bottom();
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

  private:
    static constexpr int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
};

}  // namespace hwirodam
