/*
 * Draws and measures text through SDL_ttf, looking in a cache first. Images are kept most recently
 * used first, with a table from key to list position; widths sit in a table of their own. The
 * const methods can fill these because they live behind a pointer. A moved-from Font has no
 * caches, but its font handle is empty too, and both methods test that before touching them.
 */
#include "font.h"

#include <utility>

namespace hwirodam {

namespace {

constexpr size_t MAX_IMAGES = 96;
constexpr size_t MAX_WIDTHS = 4096;

// The three colour bytes have a fixed length and come first, so two keys match only when both
// colour and text do. Alpha is left out because render() draws with 255 whatever the colour holds.
std::string image_key(const std::string& text, Color c) {
    std::string key;
    key.reserve(text.size() + 3);
    key.push_back(static_cast<char>(c.r));
    key.push_back(static_cast<char>(c.g));
    key.push_back(static_cast<char>(c.b));
    key += text;
    return key;
}

}  // namespace

Font::Font(TtfFontPtr font, int size)
    : font_(std::move(font)), size_(size), caches_(std::make_unique<Caches>()) {}

SurfacePtr Font::render(const std::string& text, Color color) const {
    if (!text.empty() && font_) {
        const std::string key = image_key(text, color);
        auto& c = *caches_;
        if (auto it = c.image_index.find(key); it != c.image_index.end()) {
            // Splicing moves the list node without invalidating its iterator, so image_index needs
            // no update.
            c.images.splice(c.images.begin(), c.images, it->second);
            // The caller owns a duplicate and may change or free it while the cached image stays
            // as it was.
            return SurfacePtr(SDL_DuplicateSurface(it->second->second.get()));
        }
        SDL_Color sc{color.r, color.g, color.b, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font_.get(), text.c_str(), sc);
        if (s != nullptr) {
            SurfacePtr copy(SDL_DuplicateSurface(s));
            if (copy) {
                c.images.emplace_front(key, std::move(copy));
                c.image_index[key] = c.images.begin();
                if (c.images.size() > MAX_IMAGES) {
                    // The 97th image pushes out the one unused longest. Its index entry goes
                    // first, because the key is read from the list node that pop_back destroys.
                    c.image_index.erase(c.images.back().first);
                    c.images.pop_back();
                }
            }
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
    auto& widths = caches_->widths;
    if (auto it = widths.find(text); it != widths.end()) {
        return it->second;
    }
    int w = 0;
    int h = 0;
    // A failed measurement is not cached, so the same text is tried again next time.
    if (TTF_SizeUTF8(font_.get(), text.c_str(), &w, &h) != 0) {
        return 0;
    }
    if (widths.size() >= MAX_WIDTHS) {
        widths.clear();
    }
    widths.emplace(text, w);
    return w;
}

int Font::line_size() const { return font_ ? TTF_FontLineSkip(font_.get()) : 0; }

int Font::height() const { return font_ ? TTF_FontHeight(font_.get()) : 0; }

}  // namespace hwirodam
