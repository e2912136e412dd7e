// The running session kept on disk after every change, so that a game that
// is killed, crashes or loses its power still leaves the session's row: the
// next start turns what it finds of a process no longer running into that
// session's "stopped" row.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam {

struct SessionCheckpoint {
    std::string game_key;
    long long pid = 0;
    std::string process;  // the process's identity beside its number
    std::chrono::system_clock::time_point started_at;
    std::chrono::system_clock::time_point saved_at;
    std::map<std::string, long long> metrics;
    std::map<std::string, std::string> metadata;
    // Set just before the session's own row is written: a checkpoint left in
    // that moment may already have its row in the log.
    bool finishing = false;
};

// One line a field, `name=value`; metrics and metadata as `metric.<key>` and
// `meta.<key>`. Nothing when the text is not a whole checkpoint.
std::string format_checkpoint(const SessionCheckpoint& checkpoint);
std::optional<SessionCheckpoint> parse_checkpoint(const std::string& text);

// The checkpoints of one game in one folder, one file per running copy.
class CheckpointStore {
  public:
    CheckpointStore(std::filesystem::path dir, std::string game_key);

    // This process's checkpoint, replaced whole.
    bool save(SessionCheckpoint checkpoint);
    void remove();
    // The checkpoints left by copies that no longer run, each taken over
    // (renamed) so that no other copy takes it too; a living copy's stays.
    struct Claimed {
        std::filesystem::path file;
        std::optional<SessionCheckpoint> checkpoint;  // nothing: unreadable
    };
    std::vector<Claimed> claim_abandoned();

    std::filesystem::path own_file() const;

  private:
    std::filesystem::path dir_;
    std::string game_key_;
};

}  // namespace hwirodam
