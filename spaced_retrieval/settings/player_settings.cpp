#include "settings/player_settings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <iterator>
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
