// Where a stopped run goes on: the level after the last one it finished.
// Kept as a small versioned JSON file beside the settings (in the browser
// the page keeps it with the records).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hwirodam {

struct ResumePoint {
    // Level index to start from, 1 to TOTAL_LEVELS - 1: level 0 is a new game.
    int next_level = 1;
    friend bool operator==(const ResumePoint&, const ResumePoint&) = default;
};

inline constexpr int RESUME_POINT_VERSION = 1;
inline constexpr const char* RESUME_POINT_FILE = "resume.json";

std::string resume_point_json(const ResumePoint& point);
// Nothing for text that is not a resume point of a known version and level.
std::optional<ResumePoint> parse_resume_point(std::string_view text);
struct LoadedResumePoint {
    std::optional<ResumePoint> point;
    // Something at the path was not a resume point of ours; it is kept aside.
    bool damaged = false;
    std::optional<std::filesystem::path> kept_aside;
};
LoadedResumePoint load_resume_point(const std::filesystem::path& file);
// Written atomically; no point removes the file. False when that failed.
bool save_resume_point(const std::filesystem::path& file, const std::optional<ResumePoint>& point);

}  // namespace hwirodam
