// Each family fact's training, kept in one JSON file beside the facts file
// and replaced whole, as the facts are: where it stands, the days its
// opening question was right, its checks, and a data sheet line a session.
#pragma once

#include "family/family_schedule.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

inline constexpr std::string_view TRAINING_FORMAT_NAME = "hwirodam-family-training";
inline constexpr int TRAINING_FORMAT_VERSION = 1;

std::string training_to_json(const TrainingRecord& record);

enum class TrainingReadStatus { OK, DAMAGED, NEWER };
struct TrainingRead {
    TrainingReadStatus status = TrainingReadStatus::DAMAGED;
    TrainingRecord record;
};
TrainingRead training_from_json(std::string_view text);

// The training file beside a facts file.
std::filesystem::path training_file_for(const std::filesystem::path& facts_file);

class TrainingStore {
  public:
    // An empty `file` keeps the record in memory only, for as long as the
    // store lives.
    explicit TrainingStore(std::filesystem::path file);

    // A missing file is a fresh record; a damaged one is moved aside under a
    // new name and reported; a newer one is reported and never written over.
    void load();
    const TrainingRecord& record() const { return record_; }
    const std::filesystem::path& file() const { return file_; }
    // What the caregiver is told about the last load or save, as a catalogue key.
    const std::optional<std::string>& notice_key() const { return notice_key_; }
    const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }
    bool writable() const { return writable_; }

    // Stores `next`; the catalogue key of what went wrong, or nullopt. The
    // record in memory is the new one either way, so a session goes on and
    // a later save may still succeed.
    std::optional<std::string> store(const TrainingRecord& next);

    // A store without a file (the browser's) takes its text from whoever
    // keeps it, and gives it back: the catalogue key of what is wrong with
    // it, or nullopt. A damaged text leaves a fresh record, a newer one a
    // record that is never stored.
    std::optional<std::string> load_text(std::string_view text);
    std::string text() const { return training_to_json(record_); }

  private:
    std::filesystem::path file_;
    TrainingRecord record_;
    std::optional<std::string> notice_key_;
    std::optional<std::filesystem::path> set_aside_;
    bool writable_ = true;
};

// The caregiver's choices, one rule for both builds: `fact` into training
// or out of it, and a session's length. The catalogue key of what refused
// or failed, or nullopt.
std::optional<std::string> toggle_in_training(TrainingStore& training,
                                              const std::vector<FactEntry>& facts,
                                              std::size_t fact);
std::optional<std::string> store_session_minutes(TrainingStore& training, int minutes);

}  // namespace hwirodam
