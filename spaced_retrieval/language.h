// The text catalogue: the title, subtitle, guide and the fixed screen texts,
// looked up by key. Not here, by design of their owners:
// - the facts, questions and options: the content tables in constants.cpp,
//   with the study screen's title and reminder in levels.cpp, which builds
//   the screens and has no catalogue at hand (the content floor stays free
//   of the engine's objects);
// - the family templates' names and the wrong answers they suggest, in
//   family_facts.cpp beside the sentences they write;
// - the score lines, built with their numbers in choice_engine.cpp;
// - the browser dialogs' titles, bodies and button labels, which exist only
//   in the browser build, in web_dom_overlay.cpp.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace hwirodam {

extern const std::string GAME_TITLE;
extern const std::string GAME_SUBTITLE;
extern const std::string PAPER_BASIS;
extern const std::string LICENSE_TEXT;
// The native guide's lines on where the family's facts are kept.
extern const std::string FAMILY_GUIDE_TEXT;
// Shown when no font with Hangul exists, in letters the built-in font has.
extern const std::string KOREAN_FONT_MISSING;
extern const std::map<std::string, std::string> TRANSLATIONS;

class LanguageManager {
  public:
    LanguageManager() = default;
    // Looks texts up in `translations` and shows `license_text` as the guide,
    // so screens can be shown with other or missing texts.
    LanguageManager(std::map<std::string, std::string> translations, std::string license_text);

    // The text for `key`, or the key itself when the catalogue lacks it.
    std::string get_text(const std::string& key) const;
    const std::string& get_title() const;
    const std::string& get_subtitle() const;
    const std::string& get_license_text() const;
    const std::string& get_current_language() const;

    std::string current_language = "ko";

  private:
    std::optional<std::map<std::string, std::string>> translations_;
    std::optional<std::string> license_text_;
};

}  // namespace hwirodam
