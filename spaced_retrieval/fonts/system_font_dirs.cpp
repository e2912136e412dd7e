// System fonts without fontconfig (macOS, or a system without it): the usual
// font folders are searched and each face's family read with SDL_ttf.
#include "platform_utils.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <tuple>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> font_folders() {
    std::vector<fs::path> folders = {"/System/Library/Fonts", "/Library/Fonts", "/usr/share/fonts",
                                     "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.push_back(fs::path(home) / "Library" / "Fonts");
        folders.push_back(fs::path(home) / ".local" / "share" / "fonts");
        folders.push_back(fs::path(home) / ".fonts");
    }
    return folders;
}

bool is_font_file(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

// The face with a style named Regular first among those `wanted` accepts.
std::optional<SystemFontFile> best_font(const std::function<bool(TTF_Font*)>& wanted) {
    if (TTF_WasInit() == 0) {
        return std::nullopt;
    }
    // A style named Regular first; path and face break ties, so the choice
    // does not depend on the order the folders list their files in.
    using Rank = std::tuple<bool, std::string, int>;
    std::optional<Rank> best;
    for (const fs::path& folder : font_folders()) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(
                 folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || !is_font_file(it->path())) {
                continue;
            }
            const std::string file = it->path().string();
            for (int index = 0, faces = 1; index < faces; ++index) {
                TtfFontPtr face(TTF_OpenFontIndex(file.c_str(), 12, index));
                if (!face) {
                    break;
                }
                faces = static_cast<int>(TTF_FontFaces(face.get()));
                if (!wanted(face.get())) {
                    continue;
                }
                const char* style = TTF_FontFaceStyleName(face.get());
                const std::string simple_style = style ? simplify_font_name(style) : "";
                Rank rank{simple_style != "regular", file, index};
                if (!best || rank < *best) {
                    best = std::move(rank);
                }
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return SystemFontFile{std::get<1>(*best), std::get<2>(*best)};
}

}  // namespace

std::optional<SystemFontFile> find_system_font(const std::string& simplified_family) {
    if (simplified_family.empty()) {
        return std::nullopt;
    }
    return best_font([&](TTF_Font* face) {
        const char* family = TTF_FontFaceFamilyName(face);
        return family != nullptr && simplify_font_name(family) == simplified_family;
    });
}

std::optional<SystemFontFile> find_hangul_system_font() {
    return best_font([](TTF_Font* face) {
        // The first and last of the Hangul syllables and the game's title.
        for (Uint32 c : {0xAC00u, 0xD7A3u, 0xD718u, 0xB85Cu, 0xB2F4u}) {
            if (TTF_GlyphIsProvided32(face, c) == 0) {
                return false;
            }
        }
        return true;
    });
}

}  // namespace hwirodam
