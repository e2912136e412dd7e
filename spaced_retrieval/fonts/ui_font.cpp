// The UI font chain: the game's font file, then the system family, then the
// font built into the program. Where the system family is looked up differs
// by system (system_font_*.cpp).
#include "../shared/utf8.h"
#include "language.h"
#include "platform_utils.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace hwirodam {

extern const unsigned char BUILTIN_FONT_DATA[];
extern const std::size_t BUILTIN_FONT_DATA_size;

namespace {

// A few of the catalogue's texts: Hangul, Latin letters and digits. A font
// is taken only when it draws every one of them.
const std::string& probe_text(int i) {
    static const std::string texts[] = {GAME_TITLE, GAME_SUBTITLE, "I ESC 1/20"};
    return texts[i];
}
constexpr int PROBE_TEXTS = 3;

bool has_ink(const SDL_Surface* s) {
    if (s == nullptr || s->w <= 0 || s->h <= 0 || s->format->BytesPerPixel != 1) {
        return false;
    }
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row =
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (row[x] != 0) {
                return true;
            }
        }
    }
    return false;
}

// A file whose header opens may still hold broken or empty outlines; such a
// font would show the player blank buttons.
bool draws_the_catalogue(TTF_Font* font) {
    for (int i = 0; i < PROBE_TEXTS; ++i) {
        // Anti-aliased, as the game draws: one-bit text needs a rasteriser the
        // browser build leaves out.
        SurfacePtr drawn(TTF_RenderUTF8_Shaded(font, probe_text(i).c_str(), SDL_Color{0, 0, 0, 255},
                                               SDL_Color{255, 255, 255, 255}));
        if (!has_ink(drawn.get())) {
            return false;
        }
    }
    return true;
}

// The opened font, or nothing when it cannot be opened or draws nothing.
// Outlines are the same at every size: a copy of a file that drew once
// (`bytes`, read by font_file_bytes) is not drawn again for the next size.
std::optional<Font> usable(TTF_Font* opened, int size, const std::string* bytes = nullptr) {
    static auto* drawn = new std::set<const std::string*>();
    TtfFontPtr font(opened);
    if (!font) {
        return std::nullopt;
    }
    if (bytes == nullptr || drawn->count(bytes) == 0) {
        if (!draws_the_catalogue(font.get())) {
            return std::nullopt;
        }
        if (bytes != nullptr) {
            drawn->insert(bytes);
        }
    }
    return Font(std::move(font), size);
}

// The file's bytes, read once for the three sizes: opened from the file,
// FreeType reads it in a couple of thousand small reads each time. A file
// changed since (its size or time) is read anew. Each copy is kept for the
// whole run, since every font opened from it reads it as it draws; nothing
// when the file cannot be read.
const std::string* font_file_bytes(const std::string& path) {
    using Key = std::tuple<std::string, std::uintmax_t, std::filesystem::file_time_type>;
    // The file stays open beside its copy, as it did while fonts read it.
    // SDL's files take UTF-8 names on every system, and bring in none of the
    // C++ streams' locales (the browser's download).
    struct Read {
        std::string bytes;
        std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> file{nullptr, SDL_RWclose};
    };
    static auto* read = new std::map<Key, Read>();
    std::error_code ec;
    const std::filesystem::path file = utf8_path(path);
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        return nullptr;
    }
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return nullptr;
    }
    Key key{path, size, time};
    if (auto it = read->find(key); it != read->end()) {
        return &it->second.bytes;
    }
    Read opened;
    opened.file.reset(SDL_RWFromFile(path.c_str(), "rb"));
    if (!opened.file || size == 0 || size > static_cast<std::uintmax_t>(INT32_MAX)) {
        return nullptr;
    }
    opened.bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < opened.bytes.size()) {
        const std::size_t n =
            SDL_RWread(opened.file.get(), opened.bytes.data() + got, 1, opened.bytes.size() - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    // A file that changed while it was read is read again next time.
    char more = 0;
    if (got != opened.bytes.size() || SDL_RWread(opened.file.get(), &more, 1, 1) != 0) {
        return nullptr;
    }
    return &read->emplace(std::move(key), std::move(opened)).first->second.bytes;
}

// The game's font file at `size`, from its one copy when it could be read.
std::optional<Font> open_font_file(const std::string& path, int size) {
    const std::string* bytes = font_file_bytes(path);
    if (bytes == nullptr) {
        return usable(TTF_OpenFont(path.c_str(), size), size);
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    return usable(rw != nullptr ? TTF_OpenFontRW(rw, 1, size) : nullptr, size, bytes);
}

}  // namespace

std::string simplify_font_name(const std::string& name) {
    std::string simple;
    for (unsigned char c : name) {
        if (c < 0x80 && std::isalnum(c)) {
            simple.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    return simple;
}

Font load_builtin_font(int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(BUILTIN_FONT_DATA, static_cast<int>(BUILTIN_FONT_DATA_size));
    TTF_Font* font = rw != nullptr ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (font == nullptr) {
        throw std::runtime_error(std::string("built-in font: ") + TTF_GetError());
    }
    return Font(TtfFontPtr(font), size);
}

Font load_ui_font(int size) { return load_ui_font(size, get_font_name()); }

Font load_ui_font(int size, const std::string& system_family) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    }
    // A file that exists but is unusable goes straight to the system font:
    // the later candidates are meant for trees without the asset.
    if (auto path = get_font_path()) {
        if (auto font = open_font_file(*path, size)) {
            return std::move(*font);
        }
    }
    if (auto system = find_system_font(simplify_font_name(system_family))) {
        if (auto font =
                usable(TTF_OpenFontIndex(system->path.c_str(), size, system->index), size)) {
            return std::move(*font);
        }
    }
    // Any Korean font the system has (fonts-nanum, which the package needs).
    if (auto korean = find_hangul_system_font()) {
        if (auto font =
                usable(TTF_OpenFontIndex(korean->path.c_str(), size, korean->index), size)) {
            return std::move(*font);
        }
    }
    // The last resort knows no Hangul; the player is told why the letters
    // are boxes (the menu says it too, in words this font can draw).
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "휘로담: 한글 글꼴을 찾지 못했습니다. (%s)\n",
                     KOREAN_FONT_MISSING.c_str());
        std::fflush(stderr);
    }
    return load_builtin_font(size);
}

bool draws_korean(const Font& font) {
    if (font.raw() == nullptr) {
        return false;
    }
    // A font without Hangul draws boxes, which have ink: ask for the glyphs.
    const std::string& title = GAME_TITLE;
    for (size_t i = 0; i < title.size();) {
        char32_t c = 0;
        const size_t n = decode_utf8(title, i, c);
        if (n == 0 || TTF_GlyphIsProvided32(font.raw(), static_cast<Uint32>(c)) == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace hwirodam
