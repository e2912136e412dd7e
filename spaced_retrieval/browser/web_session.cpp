/*
 * Writes a running session out as lines of "name value" text and turns such text back into the row
 * of a stopped session. Text that goes into a line passes through escape and comes back through
 * unescape, so parse_checkpoint can split at line breaks and spaces without looking inside the
 * values. It also gathers as JSON the numbers and settings the page needs from the game, and hands
 * the page's settings, resume point and font to the game. The function given to set_web_wake is
 * shared state: wake_web_loop calls it, and does nothing until one is set.
 */
#include "browser/web_session.h"

#include "../shared/data_files.h"
#include "family/family_store.h"
#include "game.h"
#include "platform_utils.h"
#include "web_dom_overlay.h"

#include <SDL_ttf.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;
using std::chrono::duration_cast;
using std::chrono::microseconds;

namespace {

// First line of every checkpoint; a later format gets a new number.
constexpr std::string_view CHECKPOINT_MAGIC = "hwirodam-session 1";

// Lines are "name value"; these four characters would break a line apart.
std::string escape(std::string_view text) {
    // The percent sign is escaped along with the three separators, or text that already held "%20"
    // would come back as a space. "a b%" becomes "a%20b%25". The bytes of Hangul in UTF-8 match
    // none of the four cases and pass through as they are.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case ' ':
                out += "%20";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Accepts just the four codes escape writes, in the same capitals: "%0A" is a line break, while
// "%0a", "%41" or a lone "%" refuses the whole text. Refusing keeps a cut or altered checkpoint
// from giving a row with a wrong name in it.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" at the very end asks for substr at the text's size, which gives an empty piece and
        // not an exception. It then matches no code and ends in nullopt.
        const std::string_view code = text.substr(i + 1, 2);
        if (code == "25") {
            out += '%';
        } else if (code == "20") {
            out += ' ';
        } else if (code == "0D") {
            out += '\r';
        } else if (code == "0A") {
            out += '\n';
        } else {
            return std::nullopt;
        }
        // Skips the two characters of the code; the loop's own step passes the "%".
        i += 2;
    }
    return out;
}

// The number must fill the text: "12" is read, while "12x", " 12" and "+12" are refused, and so is
// a value too large for long long. from_chars reports the overflow through ec, and trailing
// characters show as ptr stopping before end.
std::optional<long long> integer(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Whole microseconds: what the browser's clock gives, and exact in the
// page's numbers too.
long long micros(LocalTime t) { return duration_cast<microseconds>(t.time_since_epoch()).count(); }

// The inverse of micros. The explicit cast lets this compile whichever tick LocalTime counts in.
LocalTime from_micros(long long us) {
    return LocalTime(duration_cast<LocalTime::duration>(microseconds(us)));
}

// The fields stopped_row needs. The session id and the start time as text are in the checkpoint
// too, but the row is formed without them.
struct Checkpoint {
    std::string game;
    std::string language;
    LocalTime started;
    LocalTime at;
    std::map<std::string, long long> metrics;
};

// The game key names the game's log file: one that could not is no game's.
bool plain_file_stem(const std::string& key) {
    // The length 3 is given because the last of the three characters is a NUL: built from the
    // literal alone, the view would end before it and the NUL would not be looked for.
    return !key.empty() && key != "." && key != ".." &&
           key.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// After the first line the order of the lines is free, and a name given twice keeps its last
// value. A line without a space, a value that cannot be read or a missing required name refuses
// the whole checkpoint, so no row is formed from half of one. The views in `lines` point into
// `text`, and what is kept is copied out before returning.
std::optional<Checkpoint> parse_checkpoint(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(begin, end - begin));
        // After the last line break `begin` equals the size, so "a\nb\n" gives two lines and no
        // empty third. A last line without a break is taken too. An empty line in the middle is
        // kept, and fails below for having no space.
        begin = end + 1;
    }
    if (lines.empty() || lines.front() != CHECKPOINT_MAGIC) {
        return std::nullopt;
    }
    Checkpoint cp;
    // Optionals tell a line that was absent from one that held zero or an empty text; an empty
    // language is accepted, a missing one is not.
    std::optional<std::string> game;
    std::optional<std::string> language;
    std::optional<long long> started;
    std::optional<long long> at;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (name == "game") {
            game = unescape(value);
            if (!game) {
                return std::nullopt;
            }
        } else if (name == "language") {
            language = unescape(value);
            if (!language) {
                return std::nullopt;
            }
        } else if (name == "started_us") {
            started = integer(value);
            if (!started) {
                return std::nullopt;
            }
        } else if (name == "at_us") {
            at = integer(value);
            if (!at) {
                return std::nullopt;
            }
        } else if (name == "metric") {
            // "metric hits 3" arrives here as "hits 3". A space inside the key was written as
            // "%20", so the first plain space is the one before the count.
            const size_t gap = value.find(' ');
            if (gap == std::string_view::npos) {
                return std::nullopt;
            }
            auto key = unescape(value.substr(0, gap));
            auto count = integer(value.substr(gap + 1));
            if (!key || !count) {
                return std::nullopt;
            }
            cp.metrics[*key] = *count;
        }
        // Other names (the start time as text, for the page) are not needed here.
    }
    // Metrics may be absent, since a session can stop before anything was counted.
    if (!game || !plain_file_stem(*game) || !language || !started || !at) {
        return std::nullopt;
    }
    cp.game = std::move(*game);
    cp.language = std::move(*language);
    cp.started = from_micros(*started);
    cp.at = from_micros(*at);
    return cp;
}

}  // namespace

std::string session_checkpoint(const SessionLogger& logger, LocalTime now) {
    if (!logger.active || !logger.started_at) {
        return {};
    }
    // Plain appends: a string stream would bring the C++ locales into the wasm.
    std::string out(CHECKPOINT_MAGIC);
    out += '\n';
    out += "game " + escape(logger.game_key) + '\n';
    // A session whose metadata names no language is written down as "ko", so the required line is
    // present either way.
    auto language = logger.metadata.find("language");
    out += "language " + escape(language == logger.metadata.end() ? "ko" : language->second) + '\n';
    out += "started_us " + std::to_string(micros(*logger.started_at)) + '\n';
    out += "at_us " + std::to_string(micros(now)) + '\n';
    // The page keeps the checkpoint and the session's row under this id.
    out += "session " + escape(logger.session_id) + '\n';
    // As the row will show it.
    out += "started " + escape(format_timestamp(*logger.started_at)) + '\n';
    for (const auto& [key, value] : logger.metrics) {
        out += "metric " + escape(key) + ' ' + std::to_string(value) + '\n';
    }
    return out;
}

std::optional<std::string> stopped_row(std::string_view checkpoint) {
    const std::optional<Checkpoint> cp = parse_checkpoint(checkpoint);
    if (!cp) {
        return std::nullopt;
    }
    // The checkpoint's time is the end, not the time of this call: a session begun at 10:00, last
    // read at 10:05 and recovered at noon ends at 10:05.
    return session_row(cp->game, status_name(SessionStatus::Stopped), cp->started, cp->at,
                       cp->metrics, {{"language", cp->language}});
}

bool apply_page_settings(ChoiceGame& game, std::string_view text) {
    const std::optional<PlayerSettings> settings = parse_player_settings(text);
    if (!settings) {
        return false;
    }
    // The page's store is where they are kept: nothing is written here.
    game.apply_settings(*settings, false);
    return true;
}

void apply_page_resume_point(ChoiceGame& game, std::string_view text) {
    game.set_resume_point(parse_resume_point(text));
}

// Tests whether there is a level, not its number, so level 0 is still written as a resume point.
std::string page_resume_point(const ChoiceGame& game) {
    const std::optional<int> level = game.resume_level();
    return level ? resume_point_json(ResumePoint{*level}) : std::string();
}

namespace {

// The settings table as the page builds its dialog and its stored record
// from it: each setting's name, whose it is, kind, label, box, values and
// default.
nlohmann::ordered_json settings_table() {
    // Both are freshly made, so the labels come in the language a new LanguageManager starts with
    // and the defaults are those of an untouched PlayerSettings, whatever the running game uses.
    const LanguageManager lang;
    const PlayerSettings defaults;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const SettingRow& row : setting_rows()) {
        // The page reads aloud with the browser's voices, by its own switch.
        if (std::string_view(row.name) == READ_ALOUD_SETTING) {
            continue;
        }
        // For a flag this is zero or not; for a choice it is a position in row.values.
        const int value = setting_value(row, defaults);
        nlohmann::ordered_json out;
        out["name"] = row.name;
        out["whose"] = setting_owner_name(row.whose);
        out["label"] = lang.get_text(row.label_key);
        out["group"] = lang.get_text(row.group_key);
        if (row.kind == SettingRow::Kind::Flag) {
            out["kind"] = "flag";
            out["default"] = value != 0;
        } else {
            out["kind"] = "choice";
            nlohmann::ordered_json values = nlohmann::ordered_json::array();
            for (const SettingValue& v : row.values) {
                values.push_back({{"value", v.name}, {"label", lang.get_text(v.label_key)}});
            }
            out["values"] = std::move(values);
            // The position becomes the value's name, matching the "value" entries listed just
            // above, so the page need not know their order.
            out["default"] = row.values[static_cast<size_t>(value)].name;
        }
        rows.push_back(std::move(out));
    }
    return rows;
}

// Shared by page_start_facts and page_facts, so the canvas size in both comes from one place. The
// ordered JSON keeps the keys in the order written here, which keeps the text the same from call
// to call.
nlohmann::ordered_json start_facts() {
    // The bar's place does not depend on its lines: one row stands for all.
    const Rect bar = top_bar_layout(1, 0, 0, 0, SCREEN_WIDTH).bar;
    nlohmann::ordered_json out;
    out["canvas"] = {{"width", SCREEN_WIDTH}, {"height", SCREEN_HEIGHT}};
    out["topBar"] = {{"left", bar.x}, {"top", bar.y}, {"width", bar.w}};
    out["log"] = {{"folder", session_log_dir().generic_string()},
                  {"sessions", sessions_file_name(Game::SESSION_NAME)},
                  {"answers", answers_file_name(Game::SESSION_NAME)}};
    // The caregiver's recordings: how long one may be, and how large.
    out["voice"] = {{"seconds", VOICE_MAX_SECONDS}, {"maxBytes", MAX_KEPT_VOICE_BYTES}};
    return out;
}

}  // namespace

std::string page_start_facts() { return start_facts().dump(); }

std::string page_facts() {
    nlohmann::ordered_json out;
    out["pressGuardFrames"] = PRESS_GUARD_FRAMES;
    out["framesPerSecond"] = FPS;
    out["boardTop"] = play_layout_values::BOARD_TOP;
    out["optionBlock"] = {{"paddingX", play_layout_values::OPTION_LABEL_PADDING_X},
                          {"lineHeight", play_layout_values::OPTION_LABEL_LINE_HEIGHT}};
    out["canvas"] = start_facts()["canvas"];
    out["settingsVersion"] = PLAYER_SETTINGS_VERSION;
    out["settings"] = settings_table();
    return out.dump();
}

bool stop_session(ChoiceGame& game) { return game.host_stop(); }

bool use_fuller_font(ChoiceGame* game, const fs::path& font_file, std::string_view bytes) {
    // SDL takes the size as an int, so larger input is turned away before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    // A font that came damaged over the network must not replace the one that works.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands `rw` over to SDL_ttf, which closes it even when the font fails to open; closing
    // it here as well would free it twice.
    TTF_Font* opened = rw != nullptr ? TTF_OpenFontRW(rw, 1, FONT_SIZE_MEDIUM) : nullptr;
    if (opened == nullptr || !draws_korean(Font(TtfFontPtr(opened), FONT_SIZE_MEDIUM))) {
        return false;
    }
    // Written only after the trial opening, and the running fonts are reopened only after the
    // write, because they are read from this file. Without a game the file is still replaced and
    // the answer is true.
    if (!data_files::write_atomically(font_file, bytes)) return false;
    if (game != nullptr) game->reopen_fonts();
    return true;
}

namespace {
// Made at the first call, so it exists even when code in another file asks for it while the
// program is still loading.
std::function<void()>& web_wake() {
    static std::function<void()> wake;
    return wake;
}
}  // namespace

void set_web_wake(std::function<void()> wake) { web_wake() = std::move(wake); }

void wake_web_loop() {
    // Calling an empty std::function throws, so the test is what makes waking harmless before
    // anything is set.
    if (web_wake()) {
        web_wake()();
    }
}

int keyboard_focus(const ChoiceGame& game) {
    const RunState& run = game.run_state();
    // The state alone is not enough: the study conditions are asked separately, because the page
    // should mirror the ring only where there are options to press.
    const bool on_trial = (run.state == GameState::PLAYING || run.state == GameState::FEEDBACK) &&
                          !run.study_phase && !game.level_study_active() &&
                          !run.option_rects.empty();
    // With four options the positions 0 to 3 pass, and 4 or a negative index gives -1.
    if (!on_trial || run.keyboard_focus_index < 0 ||
        run.keyboard_focus_index >= static_cast<int>(run.option_rects.size())) {
        return -1;
    }
    return run.keyboard_focus_index;
}

}  // namespace hwirodam
