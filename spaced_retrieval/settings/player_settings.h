// What a player or caregiver chooses: how long feedback stays, whether a miss
// shows the right answer and whether the missed fact is asked again. One
// record, kept as a small versioned JSON file; the defaults are the game as
// it plays without settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hwirodam {

enum class FeedbackPace {
    Brief,         // "잠깐": the game's own short toast
    Slow,          // "천천히": four seconds
    UntilPressed,  // "누를 때까지": stays with a "다음" button
};

struct PlayerSettings {
    FeedbackPace feedback = FeedbackPace::Brief;
    bool show_answer_after_miss = false;
    bool ask_again_after_miss = false;
    // The study sentence, the question and the feedback read aloud by the
    // system's Korean voice (natively; the page keeps its own switch).
    bool read_aloud = false;
    friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

// A setting's field as a value index into its row's values, so that the
// screen, the file and the page handle every setting alike.
struct SettingField {
    int (*get)(const PlayerSettings&) = nullptr;
    void (*set)(PlayerSettings&, int) = nullptr;
};
template <auto Member>
constexpr SettingField setting_field() {
    using Value = std::remove_reference_t<decltype(PlayerSettings{}.*Member)>;
    return {[](const PlayerSettings& s) { return static_cast<int>(s.*Member); },
            [](PlayerSettings& s, int v) { s.*Member = static_cast<Value>(v); }};
}

// One value of a setting: its name in the file (for a choice) and the
// catalogue key of its label.
struct SettingValue {
    const char* name;
    const char* label_key;
};

// Whose a setting is: the player's own, on the player's screens, or the
// caregiver's (how the method trains), behind the caregiver's number.
enum class SettingOwner { Player, Caregiver };
// "player" or "caregiver", as the page reads it.
const char* setting_owner_name(SettingOwner owner);

// One row of the settings table. A choice is kept in the file by its
// value's name, a flag as true or false (its values are off, then on). The
// page puts rows of one `group_key` in one box, under that text; the
// default is PlayerSettings{}'s. Every row is kept in the one file, whoever
// it belongs to.
struct SettingRow {
    enum class Kind { Choice, Flag };
    const char* name;
    const char* label_key;
    const char* group_key;
    SettingOwner whose;
    Kind kind;
    SettingField field;
    std::vector<SettingValue> values;
};

// Every setting, in the order the screen, the page and the file show them.
// A new setting is a field of PlayerSettings and a row here.
const std::vector<SettingRow>& setting_rows();
// The rows that are `owner`'s, in the table's order.
std::vector<const SettingRow*> setting_rows_of(SettingOwner owner);

// The index of the row's value in `settings`.
int setting_value(const SettingRow& row, const PlayerSettings& settings);
// The next value along (`step` 1) or the one before (-1), round the end.
void step_setting(const SettingRow& row, PlayerSettings& settings, int step);

// Reading aloud is turned on only where the system has a Korean voice; the
// page keeps a switch of its own beside the voices the browser has.
inline constexpr const char* READ_ALOUD_SETTING = "read_aloud";

inline constexpr int PLAYER_SETTINGS_VERSION = 1;
inline constexpr const char* PLAYER_SETTINGS_FILE = "settings.json";

// The file's text: {"version": 1, "feedback": "brief", ...}.
std::string player_settings_json(const PlayerSettings& settings);
// Nothing for text that is not a settings record of a known version.
std::optional<PlayerSettings> parse_player_settings(std::string_view text);

struct LoadedSettings {
    PlayerSettings settings;
    // Something was at the path that is not a settings record of ours (damaged,
    // a newer version, a folder, unreadable): the defaults are used.
    bool damaged = false;
    // Where that was moved, so that the next save loses nothing.
    std::optional<std::filesystem::path> kept_aside;
};
// A missing file gives the defaults; nothing is written.
LoadedSettings load_player_settings(const std::filesystem::path& file);
// Written beside the file and renamed over it, so a crash leaves the old
// record or the new one, never half of one. False when it could not be written.
bool save_player_settings(const std::filesystem::path& file, const PlayerSettings& settings);

// A small record file of the player's folder: its text when it is there and
// a regular file that could be read whole; otherwise, when something is at
// the path, it is moved aside (`damaged` set) so that nothing is lost when
// the record is next written.
struct SmallFile {
    std::optional<std::string> text;
    bool damaged = false;
    std::optional<std::filesystem::path> kept_aside;
};
SmallFile read_small_file(const std::filesystem::path& file);
// Whatever is at `file` moved aside as damaged; where it went.
std::optional<std::filesystem::path> set_small_file_aside(const std::filesystem::path& file);

}  // namespace hwirodam
