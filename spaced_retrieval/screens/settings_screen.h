// Settings over the menu: one row per row of the settings table that is
// its owner's (the player's from the menu's 설정, the caregiver's from the
// caregiver's area), then "저장하고 돌아가기". A press or Space changes the
// row's value, Left and Right step it either way; Escape leaves without
// saving. Either saves the whole record, so the other's rows stay as they were.
#pragma once

#include "screens/over_menu_screen.h"
#include "settings/player_settings.h"
#include "ui.h"

#include <functional>
#include <string>
#include <vector>

namespace hwirodam {

class SettingsScreen final : public OverMenuScreen {
  public:
    // `save` keeps the chosen settings; `ui` must outlive the screen.
    // `korean_voice` says whether reading aloud has a voice to read with; it
    // is asked only when the row is turned on.
    SettingsScreen(UIRenderer& ui, const LanguageManager& lang, SettingOwner owner,
                   PlayerSettings current, std::function<void(const PlayerSettings&)> save,
                   std::function<bool()> korean_voice = {});

    ScreenOutcome key(const SDL_KeyboardEvent& key, bool guarded) override;
    ScreenOutcome release(Point pos, Point down, bool counted) override;
    void draw(SDL_Surface* screen) override;
    long long revision() const override { return revision_; }

    // The rows as shown: "label: value" for each setting, then the save row.
    std::vector<std::string> rows() const;
    int focus() const { return focus_; }
    const PlayerSettings& draft() const { return draft_; }
    SettingOwner owner() const { return owner_; }

  private:
    // Activates row `row`: a setting steps by `step`, the last row saves.
    ScreenOutcome activate(int row, int step);
    int row_count() const;

    UIRenderer& ui_;
    const LanguageManager& lang_;
    SettingOwner owner_;
    std::vector<const SettingRow*> table_;
    PlayerSettings draft_;
    std::function<void(const PlayerSettings&)> save_;
    std::function<bool()> korean_voice_;
    // Reading aloud was turned on and there is no Korean voice: its row says so.
    bool no_voice_ = false;
    int focus_ = 0;
    long long revision_ = 0;
};

}  // namespace hwirodam
