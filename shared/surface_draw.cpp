/*
 * Draws filled and outlined rounded rectangles and translucent veils straight into SDL surface
 * pixels, and also blits and rescales surfaces. A shape call builds a short-lived Painter, which
 * holds the lock and the clip, then paints the straight parts with fill() and the corner squares
 * with shade(), where RoundedShape gives each pixel its coverage. The pieces of one shape must not
 * overlap, because a translucent colour would be blended twice there. Pixel formats with byte-wide
 * channels take a fast path that works on two channels at once; the others are decoded and encoded
 * through SDL. The blit and scaling functions at the end use SDL alone and take no Painter.
 */
#include "surface_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace hwirodam {
namespace {

// Per-pixel coverage of a rounded rectangle in continuous coordinates. The
// edge ramp lies in the half pixel just inside the boundary, so a pixel whose
// centre is outside the shape is never touched: nothing leaks past the
// rectangle, and the corner pixel of any radius of 2 or more stays clear.
struct RoundedShape {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float radius = 0;

    // Samples at the pixel centre. With radius 4, the pixel one step in from both edges has dx =
    // dy = 1.5, so ex = ey = 2.5 and d2 = 12.5; its distance is about 3.54, inside is about 0.46
    // and the coverage about 0.93.
    float coverage(int px, int py) const {
        const float cx = static_cast<float>(px) + 0.5f;
        const float cy = static_cast<float>(py) + 0.5f;
        const float dx = std::min(cx - left, right - cx);
        const float dy = std::min(cy - top, bottom - cy);
        float inside = std::min(dx, dy);
        if (dx < radius && dy < radius) {
            const float ex = radius - dx;
            const float ey = radius - dy;
            const float d2 = ex * ex + ey * ey;
            // Most corner pixels are plainly in or out; only the rim needs the root.
            if (d2 >= radius * radius) {
                return 0.0f;
            }
            const float solid = radius - 0.5f;
            // The sign test matters for a radius below 0.5: solid is then negative, and its square
            // would pass for a real solid core.
            if (solid > 0.0f && d2 <= solid * solid) {
                return 1.0f;
            }
            inside = radius - std::sqrt(d2);
        }
        // Doubling makes the ramp reach 1 at half a pixel inside the edge. Edges lie on whole
        // pixels, so pixels along a straight side, with centres 0.5 inside, come out fully solid.
        return std::clamp(2.0f * inside, 0.0f, 1.0f);
    }
};

RoundedShape shape_of(const Rect& r, int radius) {
    return RoundedShape{static_cast<float>(r.left()), static_cast<float>(r.top()),
                        static_cast<float>(r.right()), static_cast<float>(r.bottom()),
                        static_cast<float>(radius)};
}

// Half the shorter side is the limit, rounded down, so that opposite corner squares cannot
// overlap: a 10 x 7 rectangle allows at most 3. A negative radius becomes 0. Callers reject empty
// rectangles first, which keeps the upper bound from falling below 0.
int clamp_radius(const Rect& rect, int radius) {
    return std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
}

// True when each channel fills exactly one byte of a 32-bit pixel, which blend_span() relies on. A
// zero mask is accepted because a format may have no alpha channel; a format with 10-bit channels
// is refused and goes through SDL_GetRGBA instead.
bool is_byte_lane_format(const SDL_PixelFormat* f) {
    if (f->BytesPerPixel != 4) {
        return false;
    }
    for (Uint32 mask : {f->Rmask, f->Gmask, f->Bmask, f->Amask}) {
        if (mask != 0 && mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u &&
            mask != 0xFF000000u) {
            return false;
        }
    }
    return true;
}

// Returns the raw pixel value as SDL_GetRGBA expects it. memcpy avoids alignment trouble, and
// three-byte pixels are assembled by hand in the machine's byte order because no integer type has
// that size.
Uint32 read_pixel(const Uint8* p, int bpp) {
    switch (bpp) {
        case 1:
            return *p;
        case 2: {
            Uint16 v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3:
            if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
                return (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
            }
            return p[0] | (Uint32{p[1]} << 8) | (Uint32{p[2]} << 16);
        default: {
            Uint32 v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Must mirror read_pixel() byte for byte, or blending on three-byte surfaces would swap channels.
void write_pixel(Uint8* p, int bpp, Uint32 v) {
    switch (bpp) {
        case 1:
            *p = static_cast<Uint8>(v);
            break;
        case 2: {
            const Uint16 s = static_cast<Uint16>(v);
            std::memcpy(p, &s, 2);
            break;
        }
        case 3:
            if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
                p[0] = static_cast<Uint8>(v >> 16);
                p[1] = static_cast<Uint8>(v >> 8);
                p[2] = static_cast<Uint8>(v);
            } else {
                p[0] = static_cast<Uint8>(v);
                p[1] = static_cast<Uint8>(v >> 8);
                p[2] = static_cast<Uint8>(v >> 16);
            }
            break;
        default:
            std::memcpy(p, &v, 4);
            break;
    }
}

Uint8 mix(int src, int dst, int alpha) {
    // Rounded src * alpha / 255 + dst * (255 - alpha) / 255.
    const int t = src * alpha + dst * (255 - alpha) + 128;
    // Divides by 255 without a division. For src 200, dst 100 and alpha 128, t is 25600 + 12700 +
    // 128 = 38428; adding t >> 8 = 150 gives 38578, and the last shift yields 150, the rounded
    // value of 150.2.
    return static_cast<Uint8>((t + (t >> 8)) >> 8);
}

constexpr int NARROW_SPAN = 64;

// Paints one colour on a surface, clipped to its clip rectangle. Holds the
// surface lock for its lifetime when the surface needs one.
class Painter {
  public:
    Painter(SDL_Surface* surface, Color color) : surface_(surface), color_(color) {
        if (SDL_MUSTLOCK(surface_)) {
            // When the lock fails, ok_ stays false, so clip() turns every later paint call into a
            // no-op.
            locked_ = SDL_LockSurface(surface_) == 0;
            if (!locked_) {
                return;
            }
        }
        const SDL_PixelFormat* f = surface_->format;
        SDL_GetClipRect(surface_, &clip_);
        bpp_ = f->BytesPerPixel;
        // Mapped as opaque on purpose: the colour's own alpha is used as the blend weight, not
        // stored as the pixel's alpha.
        pixel_ = SDL_MapRGBA(f, color.r, color.g, color.b, 255);
        lanes_ = is_byte_lane_format(f);
        keep_ = ~(f->Rmask | f->Gmask | f->Bmask | f->Amask);
        // The pixel pointer is checked only after locking, since a surface that needs a lock may
        // have no valid pixels before it.
        ok_ = surface_->pixels != nullptr && bpp_ >= 1 && bpp_ <= 4;
    }
    ~Painter() {
        // Unlocks only what this object locked; a surface that needs no lock, or whose lock
        // failed, is left alone.
        if (locked_) {
            SDL_UnlockSurface(surface_);
        }
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool ok() const { return ok_; }

    // Full coverage over [x0, x1) x [y0, y1).
    void fill(int x0, int y0, int x1, int y1) {
        // clip() narrows the four bounds in place, so the code below can index pixels without
        // further checks.
        if (!clip(x0, y0, x1, y1)) {
            return;
        }
        if (color_.a == 255) {
            if (bpp_ == 4 && x1 - x0 < NARROW_SPAN) {
                // SDL_FillRect pays a large set-up cost per row on narrow spans.
                for (int y = y0; y < y1; ++y) {
                    Uint32* row = reinterpret_cast<Uint32*>(row_at(y)) + x0;
                    std::fill(row, row + (x1 - x0), pixel_);
                }
                return;
            }
            SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
            SDL_FillRect(surface_, &r, pixel_);
            return;
        }
        // The alpha is below 255 from here on, as blend_span() requires, so the destination has to
        // be read and mixed.
        for (int y = y0; y < y1; ++y) {
            Uint8* row = row_at(y);
            if (lanes_) {
                blend_span(row + static_cast<std::ptrdiff_t>(x0) * 4, x1 - x0, color_.a);
                continue;
            }
            for (int x = x0; x < x1; ++x) {
                blend(row + static_cast<std::ptrdiff_t>(x) * bpp_, color_.a);
            }
        }
    }

    // Each pixel of [x0, x1) x [y0, y1) at the coverage `cover(x, y)` gives.
    template <typename Cover>
    void shade(int x0, int y0, int x1, int y1, Cover cover) {
        if (!clip(x0, y0, x1, y1)) {
            return;
        }
        for (int y = y0; y < y1; ++y) {
            Uint8* row = row_at(y);
            for (int x = x0; x < x1; ++x) {
                // Coverage scales the colour's alpha: half coverage of a colour with alpha 200
                // blends at 100. An alpha that rounds to 0 leaves the pixel unwritten.
                const int alpha =
                    static_cast<int>(std::lround(cover(x, y) * static_cast<float>(color_.a)));
                if (alpha > 0) {
                    blend(row + static_cast<std::ptrdiff_t>(x) * bpp_, alpha);
                }
            }
        }
    }

  private:
    // Cuts the bounds down to the surface's clip rectangle and tells whether anything is left.
    // Both fill() and shade() pass through here, so this is the one guard against writing outside
    // the pixels or on an unusable surface.
    bool clip(int& x0, int& y0, int& x1, int& y1) const {
        if (!ok_) {
            return false;
        }
        x0 = std::max(x0, clip_.x);
        y0 = std::max(y0, clip_.y);
        x1 = std::min(x1, clip_.x + clip_.w);
        y1 = std::min(y1, clip_.y + clip_.h);
        return x0 < x1 && y0 < y1;
    }

    // Rows are pitch bytes apart, which can be more than width times pixel size. The product is
    // widened first so that it is not computed in int.
    Uint8* row_at(int y) const {
        return static_cast<Uint8*>(surface_->pixels) +
               static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    }

    // `count` pixels of a byte-lane format at one alpha below 255, two byte
    // lanes at a time, each rounded as in mix(). With the source alpha lane at
    // 255 the alpha byte comes out as SDL's own blending gives it. Kept to
    // 32-bit words so that the compiler can vectorise the loop.
    void blend_span(Uint8* p, int count, int alpha) const {
        const Uint32 a = static_cast<Uint32>(alpha);
        const Uint32 inv = 255 - a;
        // Each product sits in its own 16-bit half of the word. The largest sum, 255 * 255 + 128 =
        // 65153, still fits, and so does the later addition of at most 254, so no carry reaches
        // the neighbouring lane.
        const Uint32 src_rb = (pixel_ & 0x00FF00FFu) * a + 0x00800080u;
        const Uint32 src_ag = ((pixel_ >> 8) & 0x00FF00FFu) * a + 0x00800080u;
        const Uint32 keep = keep_;
        for (int k = 0; k < count; ++k, p += 4) {
            Uint32 d;
            std::memcpy(&d, p, 4);
            Uint32 rb = src_rb + (d & 0x00FF00FFu) * inv;
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            Uint32 ag = src_ag + ((d >> 8) & 0x00FF00FFu) * inv;
            // The result already stands in the upper byte of each half, where these two channels
            // belong, so the final shift down is replaced by a mask.
            ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
            // Bits that belong to no channel keep their destination value.
            const Uint32 out = ((rb | ag) & ~keep) | (d & keep);
            std::memcpy(p, &out, 4);
        }
    }

    // Mixes one pixel by the cheapest route its format allows. Full alpha needs no mixing, only
    // the merge that preserves the unused bits.
    void blend(Uint8* p, int alpha) const {
        if (lanes_) {
            if (alpha < 255) {
                blend_span(p, 1, alpha);
            } else {
                Uint32 d;
                std::memcpy(&d, p, 4);
                const Uint32 out = (pixel_ & ~keep_) | (d & keep_);
                std::memcpy(p, &out, 4);
            }
            return;
        }
        if (alpha >= 255) {
            write_pixel(p, bpp_, pixel_);
            return;
        }
        Uint8 r, g, b, a;
        // Other formats are decoded to 8-bit channels, mixed and mapped back. Mixing the alpha
        // channel towards 255 matches what the opaque source lane does in blend_span().
        SDL_GetRGBA(read_pixel(p, bpp_), surface_->format, &r, &g, &b, &a);
        write_pixel(p, bpp_,
                    SDL_MapRGBA(surface_->format, mix(color_.r, r, alpha), mix(color_.g, g, alpha),
                                mix(color_.b, b, alpha), mix(255, a, alpha)));
    }

    // Borrowed: the surface must outlive the painter, whose destructor may still unlock it.
    SDL_Surface* surface_;
    Color color_;
    SDL_Rect clip_{};
    Uint32 pixel_ = 0;
    // The bits of a pixel that no channel mask covers.
    Uint32 keep_ = 0;
    int bpp_ = 0;
    bool lanes_ = false;
    bool locked_ = false;
    bool ok_ = false;
};

// The four size x size squares in the corners of rect.
template <typename Fn>
void for_each_corner(const Rect& rect, int size, Fn fn) {
    // Callers keep size within half the shorter side, so the squares do not overlap. A size of 0
    // gives empty squares, which clip() rejects.
    const int xs[2] = {rect.left(), rect.right() - size};
    const int ys[2] = {rect.top(), rect.bottom() - size};
    for (int y : ys) {
        for (int x : xs) {
            fn(x, y, x + size, y + size);
        }
    }
}

}  // namespace

void fill_rounded_rect(SDL_Surface* target, const Rect& rect, Color color, int radius) {
    if (target == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    Painter painter(target, color);
    if (!painter.ok()) {
        return;
    }
    const int r = clamp_radius(rect, radius);
    // Straight parts as spans; only the corner squares need coverage.
    painter.fill(rect.left() + r, rect.top(), rect.right() - r, rect.bottom());
    // The side bars fill only the height between the corner squares. For a 20 x 10 rectangle with
    // radius 4, the middle covers 12 x 10 = 120 pixels, the bars 2 x 8 = 16 and the corners 4 x 16
    // = 64: all 200, each once.
    painter.fill(rect.left(), rect.top() + r, rect.left() + r, rect.bottom() - r);
    painter.fill(rect.right() - r, rect.top() + r, rect.right(), rect.bottom() - r);
    const RoundedShape shape = shape_of(rect, r);
    for_each_corner(rect, r, [&](int x0, int y0, int x1, int y1) {
        painter.shade(x0, y0, x1, y1, [&](int x, int y) { return shape.coverage(x, y); });
    });
}

void outline_rounded_rect(SDL_Surface* target, const Rect& rect, Color color, int radius,
                          int width) {
    if (target == nullptr || rect.w <= 0 || rect.h <= 0 || width <= 0) {
        return;
    }
    const int r = clamp_radius(rect, radius);
    if (2 * width >= std::min(rect.w, rect.h)) {
        // Nothing is left inside the band.
        fill_rounded_rect(target, rect, color, r);
        return;
    }
    Painter painter(target, color);
    if (!painter.ok()) {
        return;
    }
    // The inner edge is the outer one moved inward by `width`, so the band is
    // the same width all round, corners included.
    const RoundedShape outer = shape_of(rect, r);
    // Outer radius 6 and width 2 give inner radius 4 around the same corner centre. Once the width
    // reaches the radius, the inner corner is square.
    const RoundedShape inner =
        shape_of(rect.inflate(-2 * width, -2 * width), std::max(0, r - width));
    // The corner squares must hold both the curve and the full band. With radius 2 and width 5
    // they are 5 pixels wide, and the straight bars start after them.
    const int m = std::max(r, width);
    painter.fill(rect.left() + m, rect.top(), rect.right() - m, rect.top() + width);
    painter.fill(rect.left() + m, rect.bottom() - width, rect.right() - m, rect.bottom());
    painter.fill(rect.left(), rect.top() + m, rect.left() + width, rect.bottom() - m);
    painter.fill(rect.right() - width, rect.top() + m, rect.right(), rect.bottom() - m);
    for_each_corner(rect, m, [&](int x0, int y0, int x1, int y1) {
        painter.shade(x0, y0, x1, y1, [&](int x, int y) {
            // Inside both shapes this is 1 - 1 = 0, so the interior stays untouched; only the band
            // between the two edges is painted.
            return std::max(0.0f, outer.coverage(x, y) - inner.coverage(x, y));
        });
    });
}

void blend_veil(SDL_Surface* target, Color color) {
    if (target == nullptr || color.a == 0) {
        return;
    }
    Painter painter(target, color);
    // No ok() test is needed, since fill() does nothing on an unusable painter. The veil covers
    // only the target's current clip rectangle.
    painter.fill(0, 0, target->w, target->h);
}

void blit_at(SDL_Surface* target, SDL_Surface* image, int x, int y) {
    if (target == nullptr || image == nullptr || image->w <= 0 || image->h <= 0) {
        return;
    }
    // The blend mode belongs to the image, so it is saved and put back for other users of the same
    // surface.
    SDL_BlendMode previous = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(image, &previous);
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
    // SDL writes the clipped rectangle back into dst, so it has to be a local variable.
    SDL_Rect dst{x, y, image->w, image->h};
    SDL_BlitSurface(image, nullptr, target, &dst);
    SDL_SetSurfaceBlendMode(image, previous);
}

void blit_centered(SDL_Surface* target, SDL_Surface* image, int cx, int cy) {
    if (image == nullptr) {
        return;
    }
    // Halves round down: a width of 5 centred on 10 covers 8 to 12, a width of 4 covers 8 to 11.
    blit_at(target, image, cx - image->w / 2, cy - image->h / 2);
}

SurfacePtr smooth_scale(SDL_Surface* source, int w, int h) {
    if (source == nullptr || w <= 0 || h <= 0 || source->w <= 0 || source->h <= 0) {
        return nullptr;
    }
    // Works on a converted copy, so the source stays unchanged and every stretch step has the same
    // 32-bit format on both sides.
    SurfacePtr current(SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!current) {
        return nullptr;
    }
    // Without blending, a scaled blit copies colour and alpha as they are instead of mixing them
    // with the empty destination.
    SDL_SetSurfaceBlendMode(current.get(), SDL_BLENDMODE_NONE);
    // Linear filtering only looks at two source pixels per axis, so a large
    // reduction first halves the picture, each halving averaging 2 x 2 pixels.
    while (current->w >= 2 * w || current->h >= 2 * h) {
        // Each axis halves on its own and never drops below its target, so the loop ends. From
        // 1000 x 300 to 200 x 200, the width goes 1000, 500, 250 while the height stays 300; the
        // last stretch does the rest.
        const int hw = current->w >= 2 * w ? current->w / 2 : current->w;
        const int hh = current->h >= 2 * h ? current->h / 2 : current->h;
        SurfacePtr half(SDL_CreateRGBSurfaceWithFormat(0, hw, hh, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!half) {
            return nullptr;
        }
#if SDL_VERSION_ATLEAST(2, 0, 16)
        const int rc = SDL_SoftStretchLinear(current.get(), nullptr, half.get(), nullptr);
#else
        const int rc = SDL_BlitScaled(current.get(), nullptr, half.get(), nullptr);
#endif
        if (rc != 0) {
            return nullptr;
        }
        SDL_SetSurfaceBlendMode(half.get(), SDL_BLENDMODE_NONE);
        current = std::move(half);
    }
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) {
        return nullptr;
    }
#if SDL_VERSION_ATLEAST(2, 0, 16)
    const int rc = SDL_SoftStretchLinear(current.get(), nullptr, out.get(), nullptr);
#else
    const int rc = SDL_BlitScaled(current.get(), nullptr, out.get(), nullptr);
#endif
    if (rc != 0) {
        return nullptr;
    }
    // The result is meant to be drawn over other pixels, so blending is switched on again.
    SDL_SetSurfaceBlendMode(out.get(), SDL_BLENDMODE_BLEND);
    return out;
}

}  // namespace hwirodam
