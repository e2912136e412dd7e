/*
 * Holds the table of settings and moves a settings record between memory and its JSON file.
 * Stepping, writing and parsing all go through the table's rows, reading and setting each field as
 * an index into the row's values. Loading reads the file, then parses it; whatever fails either
 * step is moved aside and the defaults are returned. Saving turns the whole record into text and
 * replaces the file with it.
 */
#include "settings/player_settings.h"

#include "../shared/data_files.h"

#include <nlohmann/json.hpp>

#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file larger than this is no settings record of ours.
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{64} * 1024;

}  // namespace

const std::vector<SettingRow>& setting_rows() {
    // Built once and kept for the program's life, so the row pointers from setting_rows_of() stay
    // valid. The order of the values matters: the index is cast straight to the field's type, so
    // "until_pressed", third here, is index 2 and must match FeedbackPace::UntilPressed. A flag
    // needs off at 0 and on at 1.
    static const std::vector<SettingRow> rows{
        {"feedback",
         "settings_feedback",
         "settings_feedback",
         SettingOwner::Caregiver,
         SettingRow::Kind::Choice,
         setting_field<&PlayerSettings::feedback>(),
         {{"brief", "pace_brief"}, {"slow", "pace_slow"}, {"until_pressed", "pace_until_pressed"}}},
        {"show_answer_after_miss",
         "show_answer",
         "settings_after_miss",
         SettingOwner::Caregiver,
         SettingRow::Kind::Flag,
         setting_field<&PlayerSettings::show_answer_after_miss>(),
         {{"false", "setting_off"}, {"true", "setting_on"}}},
        {"ask_again_after_miss",
         "ask_again",
         "settings_after_miss",
         SettingOwner::Caregiver,
         SettingRow::Kind::Flag,
         setting_field<&PlayerSettings::ask_again_after_miss>(),
         {{"false", "setting_off"}, {"true", "setting_on"}}},
        {READ_ALOUD_SETTING,
         "read_aloud",
         "read_aloud",
         SettingOwner::Player,
         SettingRow::Kind::Flag,
         setting_field<&PlayerSettings::read_aloud>(),
         {{"false", "setting_off"}, {"true", "setting_on"}}},
    };
    return rows;
}

const char* setting_owner_name(SettingOwner owner) {
    return owner == SettingOwner::Caregiver ? "caregiver" : "player";
}

std::vector<const SettingRow*> setting_rows_of(SettingOwner owner) {
    std::vector<const SettingRow*> out;
    for (const SettingRow& row : setting_rows()) {
        if (row.whose == owner) {
            out.push_back(&row);
        }
    }
    return out;
}

int setting_value(const SettingRow& row, const PlayerSettings& settings) {
    const int count = static_cast<int>(row.values.size());
    const int value = row.field.get(settings);
    // An index outside the row's values counts as the first one, so callers can index row.values
    // with the result: a feedback of 7 reads as 0, "brief".
    return value >= 0 && value < count ? value : 0;
}

void step_setting(const SettingRow& row, PlayerSettings& settings, int step) {
    const int count = static_cast<int>(row.values.size());
    // In C++ the remainder of a negative number is negative, hence the added count. With three
    // values, -1 from index 0 gives -1, then 2, the last; +1 from index 2 gives 3, then 0.
    row.field.set(settings, ((setting_value(row, settings) + step) % count + count) % count);
}

std::string player_settings_json(const PlayerSettings& settings) {
    // Ordered as written, so the file reads the same each time.
    nlohmann::ordered_json out;
    out["version"] = PLAYER_SETTINGS_VERSION;
    for (const SettingRow& row : setting_rows()) {
        const int value = setting_value(row, settings);
        if (row.kind == SettingRow::Kind::Flag) {
            // Written as a real boolean, because the parser refuses a number here.
            out[row.name] = value != 0;
        } else {
            // The name is stored, not the index, so the file does not depend on the order of the
            // values.
            out[row.name] = row.values[static_cast<std::size_t>(value)].name;
        }
    }
    return out.dump(2) + "\n";
}

std::optional<PlayerSettings> parse_player_settings(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, tested next.
    const json in = json::parse(text.begin(), text.end(), nullptr, false);
    if (in.is_discarded() || !in.is_object()) {
        return std::nullopt;
    }
    const auto version = in.find("version");
    if (version == in.end() || !version->is_number_integer() ||
        version->get<long long>() != PLAYER_SETTINGS_VERSION) {
        return std::nullopt;
    }
    PlayerSettings settings;
    // A field left out keeps its default; one of the wrong kind spoils the record.
    for (const SettingRow& row : setting_rows()) {
        const auto field = in.find(row.name);
        if (field == in.end()) {
            continue;
        }
        if (row.kind == SettingRow::Kind::Flag) {
            if (!field->is_boolean()) {
                return std::nullopt;
            }
            row.field.set(settings, field->get<bool>() ? 1 : 0);
            continue;
        }
        if (!field->is_string()) {
            return std::nullopt;
        }
        const std::string name = field->get<std::string>();
        // Stays -1 for a name the row does not have; that refuses the whole record instead of
        // falling back to a default.
        int found = -1;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            if (name == row.values[i].name) {
                found = static_cast<int>(i);
            }
        }
        if (found < 0) {
            return std::nullopt;
        }
        row.field.set(settings, found);
    }
    return settings;
}

SmallFile read_small_file(const fs::path& file) {
    SmallFile out;
    data_files::ReadResult read = data_files::read_whole(file, MAX_FILE_BYTES);
    if (read.status == data_files::ReadStatus::absent) {
        return out;
    }
    if (read.ok()) {
        out.text = std::move(read.text);
        return out;
    }
    // Something is there but could not be read, or is over the size limit.
    out.damaged = true;
    out.kept_aside = set_small_file_aside(file);
    return out;
}

std::optional<fs::path> set_small_file_aside(const fs::path& file) {
    return data_files::keep_aside(file);
}

LoadedSettings load_player_settings(const fs::path& file) {
    SmallFile read = read_small_file(file);
    // No text means either a missing file, with damaged false, or an unreadable one that
    // read_small_file() has already moved aside, so it is not moved again here.
    if (!read.text) {
        return {PlayerSettings{}, read.damaged, read.kept_aside};
    }
    const std::optional<PlayerSettings> settings = parse_player_settings(*read.text);
    if (!settings) {
        // Kept aside now, or the next save would write over it unseen.
        return {PlayerSettings{}, true, set_small_file_aside(file)};
    }
    return {*settings, false, std::nullopt};
}

bool save_player_settings(const fs::path& file, const PlayerSettings& settings) {
    return data_files::write_atomically(file, player_settings_json(settings));
}

}  // namespace hwirodam
