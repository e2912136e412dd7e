// The family game's schedule, as speech-language clinics run spaced
// retrieval: each session after a fact's first opens with its question
// asked cold; then the fact is asked at growing intervals in time, a miss
// shows the answer, the sentence again, asks at once and steps back to the
// last interval that held. A fact right at the cold question of three
// sessions on three days is learned, and checked after a week, two weeks
// and a month. Time in a session is a count of frames; days come from the
// caller.
#pragma once

#include "constants.h"

#include <array>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// The intervals tried in a session, in seconds; 0 is "asked at once".
inline constexpr std::array<int, 8> TRAINING_INTERVALS_S = {0, 15, 30, 60, 120, 240, 480, 960};
// Days after a fact is learned on which its question opens a session again.
inline constexpr std::array<int, 3> CHECK_AFTER_DAYS = {7, 14, 30};
// Right at the opening question of this many sessions on different days.
inline constexpr int LEARNED_AFTER_DAYS = 3;
inline constexpr std::size_t MAX_FACTS_IN_TRAINING = 2;
inline constexpr std::array<int, 5> SESSION_MINUTES_CHOICES = {5, 10, 15, 20, 30};
inline constexpr int DEFAULT_SESSION_MINUTES = 15;
// Sessions a fact's data sheet keeps, newest last.
inline constexpr std::size_t MAX_SHEET_SESSIONS = 60;

constexpr long long seconds_to_frames(long long seconds) { return seconds * FPS; }

enum class TrainingStage { New, Training, Learned, Retraining };
std::string_view training_stage_key(TrainingStage stage);
std::optional<TrainingStage> training_stage_from_key(std::string_view key);

// A fact as the training knows it: its question and its answer.
struct FactKey {
    std::string question;
    std::string answer;
    friend bool operator==(const FactKey&, const FactKey&) = default;
};
FactKey fact_key(const FactEntry& fact);

// One session's line of a fact's data sheet.
struct SessionSheet {
    long long day = 0;
    // The session's opening question: none in the fact's first session.
    std::optional<bool> opening_right;
    // The longest interval answered right, in seconds; -1 for none.
    int longest_right_s = -1;
    int asked = 0;
    int right = 0;
    // The intervals missed, in order.
    std::vector<int> missed_s;
    friend bool operator==(const SessionSheet&, const SessionSheet&) = default;
};

// A fact's training, kept beside the facts; a fact is its question and answer,
// so a changed answer is trained anew.
struct FactTraining {
    std::string question;
    std::string answer;
    TrainingStage stage = TrainingStage::New;
    // Days whose opening question was right, since the last miss there.
    std::vector<long long> right_days;
    std::optional<long long> learned_day;
    // Checks passed since it was learned (CHECK_AFTER_DAYS).
    int checks_done = 0;
    std::vector<SessionSheet> sessions;
    friend bool operator==(const FactTraining&, const FactTraining&) = default;
};

struct TrainingRecord {
    std::vector<FactTraining> facts;
    // The facts the caregiver put in training; empty for the default, the
    // first facts not yet learned.
    std::vector<FactKey> chosen;
    int session_minutes = DEFAULT_SESSION_MINUTES;
    friend bool operator==(const TrainingRecord&, const TrainingRecord&) = default;
};

const FactTraining* find_training(const TrainingRecord& record, const FactEntry& fact);
bool is_learned(const TrainingRecord& record, const FactEntry& fact);
// The day its next check is due; none unless learned with checks left.
std::optional<long long> next_check_day(const FactTraining& training);
// Indexes into `facts` of those in training, at most MAX_FACTS_IN_TRAINING.
std::vector<std::size_t> facts_in_training(const std::vector<FactEntry>& facts,
                                           const TrainingRecord& record);
// The length a caregiver may choose nearest to `minutes`.
int valid_session_minutes(int minutes);

enum class AskingKind { Probe, Training, Maintenance, Filler };
// The answers file's word: "probe", "training", "maintenance"; empty for a filler.
std::string asking_name(AskingKind kind);

struct ScheduleStep {
    bool end = false;
    // The fact's sentence is shown before it is asked.
    bool study = false;
    AskingKind kind = AskingKind::Filler;
    // Into the schedule's facts, or its fillers for a filler.
    std::size_t index = 0;
    // The interval planned before this asking, in seconds.
    int interval_s = 0;
    friend bool operator==(const ScheduleStep&, const ScheduleStep&) = default;
};

class FamilySchedule {
  public:
    // A session of `facts` on `today` (days since 1970-01-01), begun at
    // `start_frame`, with fillers drawn from `filler_count` by `engine`,
    // which must outlive the schedule.
    FamilySchedule(std::vector<FactEntry> facts, TrainingRecord record, long long today,
                   long long start_frame, std::size_t filler_count, std::mt19937_64& engine);

    // What comes next at `frame`; the same step until it is answered.
    ScheduleStep next(long long frame);
    // The last step's answer, at `frame`.
    void answered(bool correct, long long frame);
    bool finished() const { return finished_; }

    const std::vector<FactEntry>& facts() const { return facts_; }
    // The training with this session's answers in it.
    const TrainingRecord& record() const { return record_; }
    // Facts that became learned in this session.
    const std::vector<std::size_t>& learned_now() const { return learned_now_; }
    long long length_frames() const { return length_frames_; }

  private:
    struct Active {
        std::size_t fact = 0;
        // Next interval to try (index), the one to step back to after a miss.
        std::size_t level = 0;
        std::size_t fallback = 1;
        long long due = 0;
        bool done = false;
        // Missed: shown again and asked at once next.
        bool again = false;
        // The answer to the last asking is the one after a miss.
        bool reasking = false;
        // Asked as a check: right, it is done for the session.
        bool check_only = false;
        // Asked only because nothing else is to be trained: no check counted.
        bool review = false;
    };

    FactTraining& training_of(std::size_t fact);
    SessionSheet& sheet_of(std::size_t fact);
    Active* active_of(std::size_t fact);
    void note_sheet(std::size_t fact, bool correct, int interval_s, bool opening);
    ScheduleStep pick(long long frame);
    std::size_t next_filler();

    std::vector<FactEntry> facts_;
    TrainingRecord record_;
    long long today_;
    long long start_frame_;
    long long length_frames_;
    std::size_t filler_count_;
    std::mt19937_64* engine_;

    std::vector<ScheduleStep> opening_;
    std::vector<Active> active_;
    std::optional<ScheduleStep> current_;
    std::vector<std::size_t> filler_order_;
    std::size_t filler_cursor_ = 0;
    std::optional<std::size_t> last_filler_;
    std::vector<std::size_t> learned_now_;
    std::vector<std::size_t> sheet_started_;
    bool finished_ = false;
};

}  // namespace hwirodam
