// System fonts through fontconfig (Linux and the BSDs, macOS when it has it).
#include "platform_utils.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

namespace hwirodam {

namespace {

// Syllables a font must have to count as Korean: the first and last of the
// Hangul block and the game's title.
constexpr FcChar32 HANGUL_PROBES[] = {0xAC00, 0xD7A3, 0xD718, 0xB85C, 0xB2F4};

bool has_hangul(FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
        bool all = true;
        for (FcChar32 c : HANGUL_PROBES) {
            all = all && FcCharSetHasChar(charset, c);
        }
        if (all) {
            return true;
        }
    }
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch && langs &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ko")) == FcLangEqual;
}

bool family_is(FcPattern* font, const std::string& simplified_family) {
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        if (simplify_font_name(reinterpret_cast<const char*>(family)) == simplified_family) {
            return true;
        }
    }
    return false;
}

// The most regular installed face that `wanted` accepts.
std::optional<SystemFontFile> best_font(const std::function<bool(FcPattern*)>& wanted) {
    // A private configuration, released again below: nothing stays cached
    // between lookups and nothing is left behind at exit.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, FC_CHARSET, FC_LANG, nullptr);
    FcFontSet* fonts = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;

    // Upright first, then the weight and width nearest to regular, then a style
    // named Regular; file and face break ties so the choice does not depend on
    // the order fontconfig lists fonts in.
    using Rank = std::tuple<bool, int, int, bool, std::string, int>;
    std::optional<Rank> best;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (!wanted(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int width = FC_WIDTH_NORMAL;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_WIDTH, 0, &width);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        bool regular_name = false;
        FcChar8* style = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_STYLE, n, &style) == FcResultMatch; ++n) {
            regular_name = regular_name ||
                           simplify_font_name(reinterpret_cast<const char*>(style)) == "regular";
        }

        Rank rank{slant != FC_SLANT_ROMAN,
                  std::abs(weight - FC_WEIGHT_REGULAR),
                  std::abs(width - FC_WIDTH_NORMAL),
                  !regular_name,
                  reinterpret_cast<const char*>(file),
                  index};
        if (!best || rank < *best) {
            best = std::move(rank);
        }
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    if (!best) {
        return std::nullopt;
    }
    return SystemFontFile{std::get<4>(*best), std::get<5>(*best)};
}

}  // namespace

std::optional<SystemFontFile> find_system_font(const std::string& simplified_family) {
    if (simplified_family.empty()) {
        return std::nullopt;
    }
    return best_font([&](FcPattern* font) { return family_is(font, simplified_family); });
}

std::optional<SystemFontFile> find_hangul_system_font() { return best_font(has_hangul); }

}  // namespace hwirodam
