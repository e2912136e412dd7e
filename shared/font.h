// A TrueType font opened at one pixel size.
#pragma once

#include "sdl_handles.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace hwirodam {

class Font {
  public:
    // Takes ownership of an opened font; `size` is the pixel size it was opened at.
    Font(TtfFontPtr font, int size);

    Font(Font&&) noexcept = default;
    Font& operator=(Font&&) noexcept = default;

    // Anti-aliased text in one colour on a transparent background, as high as
    // the font. An empty string gives an image of width 0, never a failure.
    SurfacePtr render(const std::string& text, Color color) const;
    // Width in pixels of the rendered string.
    int measure(const std::string& text) const;
    // Recommended distance between baselines.
    int line_size() const;
    int height() const;
    int size() const { return size_; }
    TTF_Font* raw() const { return font_.get(); }

  private:
    // Every frame draws the same few texts again; rasterising Hangul each
    // time is the main cost of a frame, so recent results are kept.
    struct Caches {
        using Key = std::string;
        std::list<std::pair<Key, SurfacePtr>> images;
        std::unordered_map<Key, std::list<std::pair<Key, SurfacePtr>>::iterator> image_index;
        std::unordered_map<std::string, int> widths;
    };

    TtfFontPtr font_;
    int size_ = 0;
    std::unique_ptr<Caches> caches_;
};

}  // namespace hwirodam
