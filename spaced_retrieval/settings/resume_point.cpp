/*
 * Keeps the level a stopped run goes on from in a small JSON file, using the same reading and
 * setting aside as the settings. A missing file simply means no resume point, while one that does
 * not parse is moved aside and reported as damaged.
 */
#include "settings/resume_point.h"

#include "../shared/data_files.h"
#include "constants.h"
#include "settings/player_settings.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

std::string resume_point_json(const ResumePoint& point) {
    nlohmann::ordered_json out;
    out["version"] = RESUME_POINT_VERSION;
    out["next_level"] = point.next_level;
    return out.dump(2) + "\n";
}

std::optional<ResumePoint> parse_resume_point(std::string_view text) {
    const nlohmann::json in = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (in.is_discarded() || !in.is_object()) {
        return std::nullopt;
    }
    const auto version = in.find("version");
    const auto level = in.find("next_level");
    if (version == in.end() || !version->is_number_integer() ||
        version->get<long long>() != RESUME_POINT_VERSION || level == in.end() ||
        !level->is_number_integer()) {
        return std::nullopt;
    }
    // Range-checked while still a long long: narrowed to a 32-bit int first, 4294967297 would turn
    // into 1 and pass.
    const long long next = level->get<long long>();
    if (next < 1 || next > TOTAL_LEVELS - 1) {
        return std::nullopt;
    }
    return ResumePoint{static_cast<int>(next)};
}

LoadedResumePoint load_resume_point(const fs::path& file) {
    SmallFile read = read_small_file(file);
    if (!read.text) {
        return {std::nullopt, read.damaged, read.kept_aside};
    }
    std::optional<ResumePoint> point = parse_resume_point(*read.text);
    if (!point) {
        return {std::nullopt, true, set_small_file_aside(file)};
    }
    return {point, false, std::nullopt};
}

bool save_resume_point(const fs::path& file, const std::optional<ResumePoint>& point) {
    if (!point) {
        std::error_code ec;
        fs::remove(file, ec);
        // Only the error code tells of failure. remove() also returns false when there was no
        // file, which counts as success here.
        return !ec;
    }
    return data_files::write_atomically(file, resume_point_json(*point));
}

}  // namespace hwirodam
