// System fonts through fontconfig (Linux and the BSDs, macOS when it has it).
// The library is opened when the game's own font is not enough: a start
// with it loads neither fontconfig nor its XML reader.
#include "platform_utils.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

namespace hwirodam {

namespace {

struct Fontconfig {
    bool ready = false;
    decltype(&FcInitLoadConfigAndFonts) init_load_config_and_fonts = nullptr;
    decltype(&FcConfigDestroy) config_destroy = nullptr;
    decltype(&FcPatternCreate) pattern_create = nullptr;
    decltype(&FcPatternDestroy) pattern_destroy = nullptr;
    decltype(&FcObjectSetCreate) object_set_create = nullptr;
    decltype(&FcObjectSetAdd) object_set_add = nullptr;
    decltype(&FcObjectSetDestroy) object_set_destroy = nullptr;
    decltype(&FcFontList) font_list = nullptr;
    decltype(&FcFontSetDestroy) font_set_destroy = nullptr;
    decltype(&FcPatternGetString) get_string = nullptr;
    decltype(&FcPatternGetInteger) get_integer = nullptr;
    decltype(&FcPatternGetCharSet) get_charset = nullptr;
    decltype(&FcCharSetHasChar) charset_has_char = nullptr;
    decltype(&FcPatternGetLangSet) get_langset = nullptr;
    decltype(&FcLangSetHasLang) langset_has_lang = nullptr;

    template <typename F>
    static bool find(void* library, F& target, const char* name) {
        target = reinterpret_cast<F>(dlsym(library, name));
        return target != nullptr;
    }

    // Opened once and kept; without it there are no system fonts to ask.
    Fontconfig() {
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        ready = library != nullptr &&
                find(library, init_load_config_and_fonts, "FcInitLoadConfigAndFonts") &&
                find(library, config_destroy, "FcConfigDestroy") &&
                find(library, pattern_create, "FcPatternCreate") &&
                find(library, pattern_destroy, "FcPatternDestroy") &&
                find(library, object_set_create, "FcObjectSetCreate") &&
                find(library, object_set_add, "FcObjectSetAdd") &&
                find(library, object_set_destroy, "FcObjectSetDestroy") &&
                find(library, font_list, "FcFontList") &&
                find(library, font_set_destroy, "FcFontSetDestroy") &&
                find(library, get_string, "FcPatternGetString") &&
                find(library, get_integer, "FcPatternGetInteger") &&
                find(library, get_charset, "FcPatternGetCharSet") &&
                find(library, charset_has_char, "FcCharSetHasChar") &&
                find(library, get_langset, "FcPatternGetLangSet") &&
                find(library, langset_has_lang, "FcLangSetHasLang");
    }
};

const Fontconfig& fc() {
    static const Fontconfig library;
    return library;
}

// Syllables a font must have to count as Korean: the first and last of the
// Hangul block and the game's title.
constexpr FcChar32 HANGUL_PROBES[] = {0xAC00, 0xD7A3, 0xD718, 0xB85C, 0xB2F4};

bool has_hangul(FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (fc().get_charset(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
        bool all = true;
        for (FcChar32 c : HANGUL_PROBES) {
            all = all && fc().charset_has_char(charset, c);
        }
        if (all) {
            return true;
        }
    }
    FcLangSet* langs = nullptr;
    return fc().get_langset(font, FC_LANG, 0, &langs) == FcResultMatch && langs &&
           fc().langset_has_lang(langs, reinterpret_cast<const FcChar8*>("ko")) == FcLangEqual;
}

bool family_is(FcPattern* font, const std::string& simplified_family) {
    FcChar8* family = nullptr;
    for (int n = 0; fc().get_string(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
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
    if (!fc().ready) {
        return std::nullopt;
    }
    FcConfig* config = fc().init_load_config_and_fonts();
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = fc().pattern_create();
    FcObjectSet* objects = fc().object_set_create();
    for (const char* name : {FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                             FC_CHARSET, FC_LANG}) {
        if (objects != nullptr && fc().object_set_add(objects, name) == FcFalse) {
            fc().object_set_destroy(objects);
            objects = nullptr;
        }
    }
    FcFontSet* fonts = (pattern && objects) ? fc().font_list(config, pattern, objects) : nullptr;

    // Upright first, then the weight and width nearest to regular, then a style
    // named Regular; file and face break ties so the choice does not depend on
    // the order fontconfig lists fonts in.
    using Rank = std::tuple<bool, int, int, bool, std::string, int>;
    std::optional<Rank> best;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (!wanted(font) || fc().get_string(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int width = FC_WIDTH_NORMAL;
        int slant = FC_SLANT_ROMAN;
        fc().get_integer(font, FC_INDEX, 0, &index);
        fc().get_integer(font, FC_WEIGHT, 0, &weight);
        fc().get_integer(font, FC_WIDTH, 0, &width);
        fc().get_integer(font, FC_SLANT, 0, &slant);
        bool regular_name = false;
        FcChar8* style = nullptr;
        for (int n = 0; fc().get_string(font, FC_STYLE, n, &style) == FcResultMatch; ++n) {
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
        fc().font_set_destroy(fonts);
    }
    if (objects != nullptr) {
        fc().object_set_destroy(objects);
    }
    if (pattern != nullptr) {
        fc().pattern_destroy(pattern);
    }
    fc().config_destroy(config);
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
