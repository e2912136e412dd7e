/*
 * Lets the user change a private copy of the settings and hands it over only when the save row is
 * activated. Keys and pointer releases both lead to activate(), which steps a value in the draft
 * or, on the last row, passes the draft to the save callback and closes. rows() turns the table
 * and the draft into the text that draw() shows. The revision counter goes up when the focus moves
 * or a row is changed.
 */
#include "screens/settings_screen.h"

#include "constants.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace hwirodam {

SettingsScreen::SettingsScreen(UIRenderer& ui, const LanguageManager& lang, SettingOwner owner,
                               PlayerSettings current,
                               std::function<void(const PlayerSettings&)> save,
                               std::function<bool()> korean_voice)
    : ui_(ui),
      lang_(lang),
      owner_(owner),
      table_(setting_rows_of(owner)),
      draft_(current),
      save_(std::move(save)),
      korean_voice_(std::move(korean_voice)) {}

int SettingsScreen::row_count() const { return static_cast<int>(table_.size()) + 1; }

std::vector<std::string> SettingsScreen::rows() const {
    std::vector<std::string> out;
    for (const SettingRow* setting : table_) {
        const SettingRow& row = *setting;
        const SettingValue& value = row.values[static_cast<size_t>(setting_value(row, draft_))];
        // Compared as text, since == on two plain char pointers would compare addresses.
        const bool no_voice = no_voice_ && std::string_view(row.name) == READ_ALOUD_SETTING;
        out.push_back(lang_.get_text(row.label_key) + ": " +
                      lang_.get_text(no_voice ? "read_aloud_no_voice" : value.label_key));
    }
    out.push_back(lang_.get_text("settings_save"));
    return out;
}

ScreenOutcome SettingsScreen::activate(int row, int step) {
    if (row < 0 || row > static_cast<int>(table_.size())) {
        return ScreenOutcome::stay();
    }
    if (row == static_cast<int>(table_.size())) {
        save_(draft_);
        return ScreenOutcome::close();
    }
    const SettingRow& setting = *table_[static_cast<size_t>(row)];
    // Reading aloud is turned on only with a Korean voice to read.
    if (std::string_view(setting.name) == READ_ALOUD_SETTING && !draft_.read_aloud &&
        !(korean_voice_ && korean_voice_())) {
        // The draft stays off; only the row's text changes, through rows(). Turning the setting
        // off never asks for a voice, and an empty callback counts as having none.
        no_voice_ = true;
        ++revision_;
        return ScreenOutcome::stay();
    }
    step_setting(setting, draft_, step);
    ++revision_;
    return ScreenOutcome::stay();
}

ScreenOutcome SettingsScreen::key(const SDL_KeyboardEvent& key, bool guarded) {
    // A held key repeats; only a new press counts.
    if (key.repeat != 0) {
        return ScreenOutcome::stay();
    }
    const int save_row = row_count() - 1;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            return ScreenOutcome::close();
        case SDLK_UP:
        case SDLK_DOWN: {
            // Focus stops at the first and last rows, while a value stepped by Left or Right goes
            // round its end.
            const int next =
                std::clamp(focus_ + (key.keysym.sym == SDLK_UP ? -1 : 1), 0, row_count() - 1);
            if (next != focus_) {
                focus_ = next;
                ++revision_;
            }
            return ScreenOutcome::stay();
        }
        case SDLK_LEFT:
        case SDLK_RIGHT:
            // Left and Right change the focused value, as a press does.
            if (focus_ == save_row) {
                // activate() on this row would save and close, which an arrow key must not do.
                return ScreenOutcome::stay();
            }
            return activate(focus_, key.keysym.sym == SDLK_LEFT ? -1 : 1);
        case SDLK_SPACE:
        case SDLK_RETURN:
            // The guard holds back only these two keys; the arrows and Escape work regardless.
            return guarded ? ScreenOutcome::stay() : activate(focus_, 1);
        default:
            return ScreenOutcome::stay();
    }
}

ScreenOutcome SettingsScreen::release(Point pos, Point down, bool counted) {
    if (!counted) {
        return ScreenOutcome::stay();
    }
    const SettingsLayout l = ui_.settings_screen_layout(row_count());
    int hit = -1;
    for (int i = 0; i < static_cast<int>(l.rows.size()); ++i) {
        const Rect& r = l.rows[static_cast<size_t>(i)];
        // Press and release must fall in the same row, so sliding off before letting go changes
        // nothing.
        if (r.contains(pos) && r.contains(down)) {
            hit = i;
        }
    }
    if (hit < 0) {
        return ScreenOutcome::stay();
    }
    if (hit != focus_) {
        focus_ = hit;
        ++revision_;
    }
    return activate(hit, 1);
}

void SettingsScreen::draw(SDL_Surface* /*screen*/) {
    ui_.draw_settings(
        lang_.get_text(owner_ == SettingOwner::Caregiver ? "caregiver_method_title" : "settings"),
        rows(), focus_);
}

}  // namespace hwirodam
