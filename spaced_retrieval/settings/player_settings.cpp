#include "settings/player_settings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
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
    static const std::vector<SettingRow> rows{
        {"feedback",
         "settings_feedback",
         "settings_feedback",
         SettingRow::Kind::Choice,
         setting_field<&PlayerSettings::feedback>(),
         {{"brief", "pace_brief"}, {"slow", "pace_slow"}, {"until_pressed", "pace_until_pressed"}}},
        {"show_answer_after_miss",
         "show_answer",
         "settings_after_miss",
         SettingRow::Kind::Flag,
         setting_field<&PlayerSettings::show_answer_after_miss>(),
         {{"false", "setting_off"}, {"true", "setting_on"}}},
        {"ask_again_after_miss",
         "ask_again",
         "settings_after_miss",
         SettingRow::Kind::Flag,
         setting_field<&PlayerSettings::ask_again_after_miss>(),
         {{"false", "setting_off"}, {"true", "setting_on"}}},
    };
    return rows;
}

int setting_value(const SettingRow& row, const PlayerSettings& settings) {
    const int count = static_cast<int>(row.values.size());
    const int value = row.field.get(settings);
    return value >= 0 && value < count ? value : 0;
}

void step_setting(const SettingRow& row, PlayerSettings& settings, int step) {
    const int count = static_cast<int>(row.values.size());
    row.field.set(settings, ((setting_value(row, settings) + step) % count + count) % count);
}

std::string player_settings_json(const PlayerSettings& settings) {
    // Ordered as written, so the file reads the same each time.
    nlohmann::ordered_json out;
    out["version"] = PLAYER_SETTINGS_VERSION;
    for (const SettingRow& row : setting_rows()) {
        const int value = setting_value(row, settings);
        if (row.kind == SettingRow::Kind::Flag) {
            out[row.name] = value != 0;
        } else {
            out[row.name] = row.values[static_cast<std::size_t>(value)].name;
        }
    }
    return out.dump(2) + "\n";
}

std::optional<PlayerSettings> parse_player_settings(std::string_view text) {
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

std::optional<std::string> read_small_file(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > MAX_FILE_BYTES) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

LoadedSettings load_player_settings(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return {};
    }
    const std::optional<std::string> text = read_small_file(file);
    const std::optional<PlayerSettings> settings =
        text ? parse_player_settings(*text) : std::nullopt;
    if (!settings) {
        return {PlayerSettings{}, true};
    }
    return {*settings, false};
}

bool write_file_atomically(const fs::path& file, std::string_view text) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
    }
    fs::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool save_player_settings(const fs::path& file, const PlayerSettings& settings) {
    return write_file_atomically(file, player_settings_json(settings));
}

}  // namespace hwirodam
