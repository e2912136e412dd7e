#include "font.h"

#include <utility>

namespace hwirodam {

Font::Font(TtfFontPtr font, int size) : font_(std::move(font)), size_(size) {}

SurfacePtr Font::render(const std::string& text, Color color) const {
    if (!text.empty() && font_) {
        SDL_Color c{color.r, color.g, color.b, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font_.get(), text.c_str(), c);
        if (s != nullptr) {
            return SurfacePtr(s);
        }
    }
    // SDL_ttf refuses empty text; an empty image of the font's height serves.
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, 0, height(), 32, SDL_PIXELFORMAT_ARGB8888));
}

int Font::measure(const std::string& text) const {
    if (text.empty() || !font_) {
        return 0;
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font_.get(), text.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

int Font::line_size() const { return font_ ? TTF_FontLineSkip(font_.get()) : 0; }

int Font::height() const { return font_ ? TTF_FontHeight(font_.get()) : 0; }

}  // namespace hwirodam
