// The text catalogue: every fixed text the player sees besides the questions.
#pragma once

#include <map>
#include <string>

namespace hwirodam {

extern const std::string GAME_TITLE;
extern const std::string GAME_SUBTITLE;
extern const std::string PAPER_BASIS;
extern const std::string LICENSE_TEXT;
extern const std::map<std::string, std::string> TRANSLATIONS;

class LanguageManager {
  public:
    // The text for `key`, or the key itself when the catalogue lacks it.
    std::string get_text(const std::string& key) const;
    const std::string& get_title() const;
    const std::string& get_subtitle() const;
    const std::string& get_license_text() const;
    const std::string& get_current_language() const;

    std::string current_language = "ko";
};

}  // namespace hwirodam
