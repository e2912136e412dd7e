// System fonts without fontconfig (macOS, or a system without it): the usual
// font folders are searched and each face's family read with SDL_ttf.
#include "platform_utils.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <tuple>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

// The folders are given whether or not they exist; find_system_font passes over a missing one when
// opening it sets the error code.
std::vector<fs::path> font_folders() {
    std::vector<fs::path> folders = {"/System/Library/Fonts", "/Library/Fonts", "/usr/share/fonts",
                                     "/usr/local/share/fonts"};
    // An empty HOME is treated like an unset one, since joining to it would give relative paths
    // such as "Library/Fonts", looked up under the current directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.push_back(fs::path(home) / "Library" / "Fonts");
        folders.push_back(fs::path(home) / ".local" / "share" / "fonts");
        folders.push_back(fs::path(home) / ".fonts");
    }
    return folders;
}

bool is_font_file(const fs::path& p) {
    std::string ext = p.extension().string();
    // Lower-casing lets "Font.TTF" match ".ttf". The lambda takes an unsigned char because
    // std::tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

}  // namespace

// The name must already have gone through simplify_font_name, because it is compared as it stands
// with simplified family names.
std::optional<SystemFontFile> find_system_font(const std::string& simplified_family) {
    if (simplified_family.empty() || TTF_WasInit() == 0) {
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
            // An error set here does not end the walk: increment(ec) runs next and resets the
            // code.
            if (!it->is_regular_file(ec) || !is_font_file(it->path())) {
                continue;
            }
            const std::string file = it->path().string();
            // The real face count is known only once a face is open, so faces starts at 1. A
            // collection of four then runs index 0 to 3.
            for (int index = 0, faces = 1; index < faces; ++index) {
                TtfFontPtr face(TTF_OpenFontIndex(file.c_str(), 12, index));
                if (!face) {
                    break;
                }
                faces = static_cast<int>(TTF_FontFaces(face.get()));
                const char* family = TTF_FontFaceFamilyName(face.get());
                if (family == nullptr || simplify_font_name(family) != simplified_family) {
                    continue;
                }
                const char* style = TTF_FontFaceStyleName(face.get());
                const std::string simple_style = style ? simplify_font_name(style) : "";
                // False sorts before true, so a Regular face ranks ahead of a Bold one even if the
                // Bold file's path comes first.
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

}  // namespace hwirodam
