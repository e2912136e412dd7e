/*
 * Decides what a spaced-retrieval session asks next and keeps the training record up to date from
 * the answers. The constructor queues the opening questions and one Active per fact in play. The
 * caller then alternates next(), which returns the same step until it is answered, and answered(),
 * which moves the fact's level, stage and data sheet and so shapes what pick() chooses afterwards.
 * Misses come first, then the opening queue, then facts whose interval has run out, with fillers
 * in the waits. Time in a session is a frame number passed in by the caller.
 */
#include "family/family_schedule.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace hwirodam {

namespace {

// Matches on the exact text of both strings, so one changed letter finds no earlier training and
// the fact starts again as New.
bool same_fact(const FactTraining& training, const FactEntry& fact) {
    return training.question == fact.question && training.answer == fact.answer;
}

constexpr std::size_t LAST_LEVEL = TRAINING_INTERVALS_S.size() - 1;

FactTraining fresh_training(const FactEntry& fact) {
    FactTraining t;
    t.question = fact.question;
    t.answer = fact.answer;
    return t;
}

ScheduleStep step_of(bool study, AskingKind kind, std::size_t index, int interval_s) {
    ScheduleStep step;
    step.study = study;
    step.kind = kind;
    step.index = index;
    step.interval_s = interval_s;
    return step;
}

// Leaves the other fields at their defaults, so kind reads Filler and index 0: test end before
// using a step.
ScheduleStep end_step() {
    ScheduleStep step;
    step.end = true;
    return step;
}

}  // namespace

std::string_view training_stage_key(TrainingStage stage) {
    switch (stage) {
        case TrainingStage::New:
            return "new";
        case TrainingStage::Training:
            return "training";
        case TrainingStage::Learned:
            return "learned";
        case TrainingStage::Retraining:
            return "retraining";
    }
    return "new";
}

// Goes through training_stage_key so that the words stand in one place. A stage added to the enum
// must be added to this list too, or its key reads back as nullopt.
std::optional<TrainingStage> training_stage_from_key(std::string_view key) {
    for (TrainingStage stage : {TrainingStage::New, TrainingStage::Training, TrainingStage::Learned,
                                TrainingStage::Retraining}) {
        if (training_stage_key(stage) == key) return stage;
    }
    return std::nullopt;
}

FactKey fact_key(const FactEntry& fact) { return FactKey{fact.question, fact.answer}; }

const FactTraining* find_training(const TrainingRecord& record, const FactEntry& fact) {
    for (const FactTraining& training : record.facts) {
        if (same_fact(training, fact)) return &training;
    }
    return nullptr;
}

bool is_learned(const TrainingRecord& record, const FactEntry& fact) {
    const FactTraining* training = find_training(record, fact);
    return training != nullptr && training->stage == TrainingStage::Learned;
}

// Counts from the day the fact was learned, not from the last check: learned on day 100 with one
// check passed, the next is due on day 100 + 14 = 114. After the third check there is none. The
// range test keeps a checks_done taken from a record from indexing outside CHECK_AFTER_DAYS.
std::optional<long long> next_check_day(const FactTraining& training) {
    if (training.stage != TrainingStage::Learned || !training.learned_day) return std::nullopt;
    if (training.checks_done < 0 ||
        training.checks_done >= static_cast<int>(CHECK_AFTER_DAYS.size())) {
        return std::nullopt;
    }
    return *training.learned_day + CHECK_AFTER_DAYS[static_cast<std::size_t>(training.checks_done)];
}

// Fills at most two places in order of need, and add() drops repeats, so a retrained fact that is
// also chosen takes one place. With A in retraining and B and C chosen, the result is A, B. A
// non-empty choice is not topped up: once its facts are learned and none is in retraining, the
// result is empty even if other facts are still new.
std::vector<std::size_t> facts_in_training(const std::vector<FactEntry>& facts,
                                           const TrainingRecord& record) {
    std::vector<std::size_t> out;
    const auto add = [&](std::size_t i) {
        if (out.size() < MAX_FACTS_IN_TRAINING && std::find(out.begin(), out.end(), i) == out.end())
            out.push_back(i);
    };
    // A fact missed at its check is trained again before anything new.
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const FactTraining* t = find_training(record, facts[i]);
        if (t != nullptr && t->stage == TrainingStage::Retraining) add(i);
    }
    for (const FactKey& key : record.chosen) {
        for (std::size_t i = 0; i < facts.size(); ++i) {
            if (fact_key(facts[i]) == key && !is_learned(record, facts[i])) add(i);
        }
    }
    if (record.chosen.empty()) {
        for (std::size_t i = 0; i < facts.size(); ++i) {
            if (!is_learned(record, facts[i])) add(i);
        }
    }
    return out;
}

// Takes only the listed lengths: 20 stays 20, while 12 or 0 gives the default of 15.
int valid_session_minutes(int minutes) {
    for (int choice : SESSION_MINUTES_CHOICES) {
        if (choice == minutes) return choice;
    }
    return DEFAULT_SESSION_MINUTES;
}

std::string asking_name(AskingKind kind) {
    switch (kind) {
        case AskingKind::Probe:
            return "probe";
        case AskingKind::Training:
            return "training";
        case AskingKind::Maintenance:
            return "maintenance";
        case AskingKind::Filler:
            break;
    }
    return {};
}

FamilySchedule::FamilySchedule(std::vector<FactEntry> facts, TrainingRecord record, long long today,
                               long long start_frame, std::size_t filler_count,
                               std::mt19937_64& engine)
    : facts_(std::move(facts)),
      record_(std::move(record)),
      today_(today),
      start_frame_(start_frame),
      filler_count_(filler_count),
      engine_(&engine) {
    record_.session_minutes = valid_session_minutes(record_.session_minutes);
    length_frames_ = seconds_to_frames(60LL * record_.session_minutes);
    for (const FactEntry& fact : facts_) {
        // Every fact gets its training entry here, before any question is asked. training_of()
        // then has nothing to append during the session, so the references it returns into
        // record_.facts stay valid while answered() works with them.
        if (find_training(record_, fact) == nullptr) {
            record_.facts.push_back(fresh_training(fact));
        }
    }
    std::vector<ScheduleStep> fresh;
    // Checks that are due open the session, as the cold questions do.
    for (std::size_t i = 0; i < facts_.size(); ++i) {
        const std::optional<long long> check = next_check_day(training_of(i));
        if (check && *check <= today_) {
            opening_.push_back(step_of(false, AskingKind::Maintenance, i, 0));
            Active a{i};
            a.check_only = true;
            active_.push_back(a);
        }
    }
    for (std::size_t i : facts_in_training(facts_, record_)) {
        if (training_of(i).stage == TrainingStage::New) {
            // Never trained: shown first, then asked at once.
            fresh.push_back(step_of(true, AskingKind::Training, i, 0));
        } else {
            opening_.push_back(step_of(false, AskingKind::Probe, i, 0));
        }
        active_.push_back(Active{i});
    }
    // Reached when no check is due and facts_in_training() gave nothing. The review flag keeps
    // these askings from counting as checks.
    if (opening_.empty() && fresh.empty()) {
        // Everything learned and no check due: each is asked once, as a reminder.
        for (std::size_t i = 0; i < facts_.size(); ++i) {
            opening_.push_back(step_of(false, AskingKind::Maintenance, i, 0));
            Active a{i};
            a.check_only = true;
            a.review = true;
            active_.push_back(a);
        }
    }
    // The finished order is due checks, cold probes, then new facts. It is reversed because pick()
    // takes steps from the back with pop_back().
    opening_.insert(opening_.end(), fresh.begin(), fresh.end());
    // Taken from the front.
    std::reverse(opening_.begin(), opening_.end());
}

FactTraining& FamilySchedule::training_of(std::size_t fact) {
    for (FactTraining& training : record_.facts) {
        if (same_fact(training, facts_[fact])) return training;
    }
    record_.facts.push_back(fresh_training(facts_[fact]));
    return record_.facts.back();
}

// Starts one sheet per fact and session, at the fact's first answer. sheet_started_ decides this
// rather than the day, so two sessions on one day give two sheets. Beyond 60 sheets the oldest
// goes.
SessionSheet& FamilySchedule::sheet_of(std::size_t fact) {
    FactTraining& training = training_of(fact);
    if (std::find(sheet_started_.begin(), sheet_started_.end(), fact) == sheet_started_.end()) {
        sheet_started_.push_back(fact);
        SessionSheet sheet;
        sheet.day = today_;
        training.sessions.push_back(sheet);
        if (training.sessions.size() > MAX_SHEET_SESSIONS) {
            training.sessions.erase(training.sessions.begin());
        }
    }
    return training.sessions.back();
}

FamilySchedule::Active* FamilySchedule::active_of(std::size_t fact) {
    for (Active& a : active_) {
        if (a.fact == fact) return &a;
    }
    return nullptr;
}

// Holds the picked step in current_, so calling this on each frame does not use up the opening
// queue or the fillers. Once an end step is picked, finished_ stays set.
ScheduleStep FamilySchedule::next(long long frame) {
    if (finished_) return end_step();
    if (!current_) {
        current_ = pick(frame);
        if (current_->end) finished_ = true;
    }
    return *current_;
}

ScheduleStep FamilySchedule::pick(long long frame) {
    // A miss is mended at once, whatever the time: the answer shown, asked again.
    for (Active& a : active_) {
        if (a.again) {
            a.again = false;
            a.reasking = true;
            return step_of(true, AskingKind::Training, a.fact, 0);
        }
    }
    if (!opening_.empty()) {
        ScheduleStep step = opening_.back();
        opening_.pop_back();
        return step;
    }
    // Tested after misses and the opening queue, so a session that has run out of time still asks
    // its opening questions and mends a miss before it ends.
    if (frame - start_frame_ >= length_frames_) return end_step();
    const Active* due = nullptr;
    bool all_done = true;
    for (const Active& a : active_) {
        if (a.done) continue;
        all_done = false;
        // The fact waiting longest past its due frame wins; on a tie the earlier one in active_ is
        // kept.
        if (a.due <= frame && (due == nullptr || a.due < due->due)) due = &a;
    }
    if (all_done) return end_step();
    if (due != nullptr) {
        return step_of(false, AskingKind::Training, due->fact, TRAINING_INTERVALS_S[due->level]);
    }
    if (filler_count_ == 0) {
        // Nothing to fill the wait with: the fact that is due first comes now.
        const auto first = std::min_element(
            active_.begin(), active_.end(),
            [](const Active& x, const Active& y) { return !x.done && (y.done || x.due < y.due); });
        // The comparison sorts done facts behind the others, and all_done was false above, so
        // first is a fact still being trained.
        return step_of(false, AskingKind::Training, first->fact,
                       TRAINING_INTERVALS_S[first->level]);
    }
    return step_of(false, AskingKind::Filler, next_filler(), 0);
}

// Deals the fillers in shuffled rounds, so none returns before the others of its round have been
// used. The caller must make sure filler_count_ is not zero.
std::size_t FamilySchedule::next_filler() {
    if (filler_cursor_ >= filler_order_.size()) {
        filler_order_.resize(filler_count_);
        std::iota(filler_order_.begin(), filler_order_.end(), std::size_t{0});
        std::shuffle(filler_order_.begin(), filler_order_.end(), *engine_);
        // No question twice in a row across a new round.
        if (filler_order_.size() > 1 && last_filler_ && filler_order_.front() == *last_filler_) {
            // If the last filler was 3 and the new round is 3, 0, 1, the swap makes it 1, 0, 3.
            std::swap(filler_order_.front(), filler_order_.back());
        }
        filler_cursor_ = 0;
    }
    last_filler_ = filler_order_[filler_cursor_++];
    return *last_filler_;
}

// Opening questions carry an interval of 0, so a right one lifts longest_right_s from -1 to 0. A
// missed one shows in opening_right alone and adds nothing to missed_s.
void FamilySchedule::note_sheet(std::size_t fact, bool correct, int interval_s, bool opening) {
    SessionSheet& sheet = sheet_of(fact);
    ++sheet.asked;
    if (correct) ++sheet.right;
    if (opening) sheet.opening_right = correct;
    if (correct) {
        sheet.longest_right_s = std::max(sheet.longest_right_s, interval_s);
    } else if (!opening) {
        sheet.missed_s.push_back(interval_s);
    }
}

void FamilySchedule::answered(bool correct, long long frame) {
    if (!current_ || current_->end) return;
    const ScheduleStep step = *current_;
    // Cleared before the answer is worked in, so the following next() picks anew and a second
    // answer to the same step is ignored.
    current_.reset();
    if (step.kind == AskingKind::Filler) return;
    Active* a = active_of(step.index);
    if (a == nullptr) return;
    FactTraining& t = training_of(step.index);
    const bool opening = step.kind == AskingKind::Probe || step.kind == AskingKind::Maintenance;
    note_sheet(step.index, correct, step.interval_s, opening);

    const auto go_on_from = [&](std::size_t level) {
        a->level = std::min(level, LAST_LEVEL);
        // The wait runs from the frame of the answer, not from when the question was due. In a
        // 15-minute session (900 s), moving to the 480 s level at 700 s would fall due at 1180 s,
        // so the fact is done for today.
        a->due = frame + seconds_to_frames(TRAINING_INTERVALS_S[a->level]);
        // The longest interval this session has room for is reached: the
        // next one is for another day.
        if (a->due > start_frame_ + length_frames_) a->done = true;
    };
    const auto missed = [&] {
        a->again = true;
        a->reasking = false;
    };

    switch (step.kind) {
        case AskingKind::Probe:
            if (correct) {
                // A day counts once, so a second session on the same day brings the fact no nearer
                // to learned. Right on days 1, 2 and 5 makes three and it is learned on day 5.
                if (std::find(t.right_days.begin(), t.right_days.end(), today_) ==
                    t.right_days.end()) {
                    t.right_days.push_back(today_);
                }
                if (static_cast<int>(t.right_days.size()) >= LEARNED_AFTER_DAYS) {
                    t.stage = TrainingStage::Learned;
                    t.learned_day = today_;
                    t.checks_done = 0;
                    a->done = true;
                    learned_now_.push_back(step.index);
                } else {
                    go_on_from(1);
                }
            } else {
                // One cold miss empties the count, so three right days are needed again.
                t.right_days.clear();
                a->fallback = 1;
                missed();
            }
            break;
        case AskingKind::Maintenance:
            if (correct) {
                if (!a->review) ++t.checks_done;
                a->done = true;
            } else {
                // Missed at its check: trained again, from this session on.
                t.stage = TrainingStage::Retraining;
                t.learned_day.reset();
                t.checks_done = 0;
                t.right_days.clear();
                a->check_only = false;
                a->review = false;
                a->fallback = 1;
                missed();
            }
            break;
        case AskingKind::Training:
            // Happens on the first answer, right or wrong, so the next session opens with a cold
            // probe instead of showing the fact first.
            if (t.stage == TrainingStage::New) t.stage = TrainingStage::Training;
            if (correct && a->reasking) {
                a->reasking = false;
                go_on_from(a->fallback);
            } else if (correct) {
                if (a->level >= LAST_LEVEL) {
                    a->done = true;
                } else {
                    // Remembers the interval that just held. Right at 30 s (level 2) sets fallback
                    // to 2 and tries 60 s; a miss there shows the answer, asks at once, and a
                    // right reply goes back to 30 s. The minimum of 1 keeps a step back from
                    // landing on the 0 s level.
                    a->fallback = std::max<std::size_t>(1, a->level);
                    go_on_from(a->level + 1);
                }
            } else {
                missed();
            }
            break;
        case AskingKind::Filler:
            break;
    }
}

}  // namespace hwirodam
