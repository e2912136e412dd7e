#include "settings/player_settings.h"

#include "../shared/data_files.h"

#include <nlohmann/json.hpp>

#include <array>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::array<std::pair<FeedbackPace, const char*>, 3> PACE_NAMES{{
    {FeedbackPace::Brief, "brief"},
    {FeedbackPace::Slow, "slow"},
    {FeedbackPace::UntilPressed, "until_pressed"},
}};

// A file larger than this is no settings record of ours.
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{64} * 1024;

}  // namespace

std::string player_settings_json(const PlayerSettings& settings) {
    const char* pace = "brief";
    for (const auto& [value, name] : PACE_NAMES) {
        if (value == settings.feedback) {
            pace = name;
        }
    }
    // Ordered as written, so the file reads the same each time.
    nlohmann::ordered_json out;
    out["version"] = PLAYER_SETTINGS_VERSION;
    out["feedback"] = pace;
    out["show_answer_after_miss"] = settings.show_answer_after_miss;
    out["ask_again_after_miss"] = settings.ask_again_after_miss;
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
    if (const auto pace = in.find("feedback"); pace != in.end()) {
        if (!pace->is_string()) {
            return std::nullopt;
        }
        bool known = false;
        for (const auto& [value, name] : PACE_NAMES) {
            if (pace->get<std::string>() == name) {
                settings.feedback = value;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    const std::pair<const char*, bool*> flags[] = {
        {"show_answer_after_miss", &settings.show_answer_after_miss},
        {"ask_again_after_miss", &settings.ask_again_after_miss},
    };
    for (const auto& [name, target] : flags) {
        if (const auto flag = in.find(name); flag != in.end()) {
            if (!flag->is_boolean()) {
                return std::nullopt;
            }
            *target = flag->get<bool>();
        }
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
    out.damaged = true;
    out.kept_aside = set_small_file_aside(file);
    return out;
}

std::optional<fs::path> set_small_file_aside(const fs::path& file) {
    return data_files::keep_aside(file);
}

LoadedSettings load_player_settings(const fs::path& file) {
    SmallFile read = read_small_file(file);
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
