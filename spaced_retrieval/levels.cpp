/*
 * Builds a level as a queue of trials: one randomly chosen fact is asked several times, with runs
 * of filler questions between the askings. start_level lays out the whole queue, check_answer
 * judges the current trial and next_trial steps on. After a miss, ask_again_after_miss inserts
 * further askings right behind the current trial, so it has to run before next_trial. `trials` and
 * `trial_gaps_` run in parallel, and every change to one must be matched in the other.
 */
#include "levels.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace hwirodam {

namespace {

// `count` must be at least 1: at 0 the subtraction wraps to the largest size_t. The constructor's
// check on facts and the empty() test in fresh_fillers ensure this.
std::size_t random_index(std::size_t count, std::mt19937_64& engine) {
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    return pick(engine);
}

// `count` distinct elements (all of them if there are fewer), in random order:
// a partial Fisher-Yates shuffle over the indexes.
template <typename T>
std::vector<T> random_sample(const std::vector<T>& items, std::size_t count,
                             std::mt19937_64& engine) {
    count = std::min(count, items.size());
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<T> drawn;
    drawn.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Positions before i are already drawn, so the pick starts at i and no index comes twice:
        // for 2 out of 5, first from 0..4, then from 1..4.
        std::uniform_int_distribution<std::size_t> pick(i, order.size() - 1);
        std::swap(order[i], order[pick(engine)]);
        drawn.push_back(items[order[i]]);
    }
    return drawn;
}

template <typename T>
void random_shuffle(std::vector<T>& items, std::mt19937_64& engine) {
    std::shuffle(items.begin(), items.end(), engine);
}

const std::string STUDY_TITLE = "이것을 외워 두세요";
const std::string STUDY_REMINDER = "잠시 뒤에 다시 여쭤 보겠습니다.";

}  // namespace

Trial::Trial(std::string question, std::string answer_text, std::vector<std::string> option_texts,
             bool target)
    : answer(std::move(answer_text)),
      options(std::move(option_texts)),
      is_target(target),
      prompt(std::move(question)) {
    // The parameters have been moved from, so the search uses the members. Without a match
    // correct_index stays -1, and check_answer then accepts no option.
    auto found = std::find(options.begin(), options.end(), answer);
    if (found != options.end()) correct_index = static_cast<int>(found - options.begin());
}

// Each gap is the number of fillers before one asking. {0, 1, 2} gives fact, filler, fact, filler,
// filler, fact: 6 trials. Level indexes count from 0.
LevelConfig get_level_config(int level_index) {
    // The gaps before each asking of the fact grow within a level and from band to band.
    if (level_index <= 4) return {{0, 1, 2}};
    if (level_index <= 9) return {{0, 1, 2, 3}};
    if (level_index <= 14) return {{0, 2, 3, 4}};
    return {{0, 2, 3, 4, 5}};
}

StudyScreen study_screen_for(const FactEntry& fact) {
    return StudyScreen{STUDY_TITLE, {fact.fact, "", STUDY_REMINDER}, "", fact.photo};
}

std::vector<std::string> _build_options(const std::string& answer,
                                        const std::vector<std::string>& wrong) {
    return _build_options(answer, wrong, random_engine());
}

std::vector<std::string> _build_options(const std::string& answer,
                                        const std::vector<std::string>& wrong,
                                        std::mt19937_64& engine) {
    std::vector<std::string> options =
        random_sample(wrong, static_cast<std::size_t>(OPTION_COUNT - 1), engine);
    // The answer goes in last, so without the shuffle after it, it would always be the last
    // option. A short `wrong` list simply gives fewer options.
    options.push_back(answer);
    random_shuffle(options, engine);
    return options;
}

std::mt19937_64& random_engine() {
    // Seeded from the system's entropy so that every run differs.
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(),
                           device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

LevelManager::LevelManager() : LevelManager(FACTS, FILLERS, random_engine()) {}

LevelManager::LevelManager(std::vector<FactEntry> facts, std::vector<FillerEntry> fillers,
                           std::mt19937_64& engine)
    : facts_(std::move(facts)), fillers_(std::move(fillers)), engine_(&engine) {
    // Tests the member, since the parameter was moved from above. Empty fillers are accepted:
    // levels then consist of askings alone.
    if (facts_.empty()) throw std::invalid_argument("LevelManager needs at least one fact");
}

void LevelManager::start_level(int level_index) {
    current_level = level_index;
    current_trial_index = 0;
    score = 0;

    const LevelConfig config = get_level_config(level_index);
    const FactEntry& chosen = facts_[random_index(facts_.size(), *engine_)];
    // Kept as a copy, because ask_again_after_miss builds further askings from it later in the
    // level.
    fact = chosen;

    study_screens.clear();
    study_screens.push_back(study_screen_for(chosen));

    // One draw covers all gaps, so no table entry is used twice in the planned queue: {0, 2, 3, 4}
    // needs 9.
    const int filler_slots = std::accumulate(config.gaps.begin(), config.gaps.end(), 0);
    const std::vector<FillerEntry> drawn =
        random_sample(fillers_, static_cast<std::size_t>(filler_slots), *engine_);

    trials.clear();
    trial_gaps_.clear();
    asked_fillers_.clear();
    last_right_gap_ = -1;
    extra_askings_ = 0;
    std::size_t cursor = 0;
    for (int gap : config.gaps) {
        for (int slot = 0; slot < gap; ++slot) {
            // With too few fillers the remaining slots are left out, but the asking still records
            // its configured gap. With 2 fillers, {0, 1, 2} becomes fact, filler, fact, filler,
            // fact, and the last asking is still recorded as 2.
            if (cursor >= drawn.size()) continue;
            const FillerEntry& filler = drawn[cursor++];
            trials.emplace_back(filler.question, filler.answer,
                                _build_options(filler.answer, filler.wrong, *engine_), false);
            trial_gaps_.push_back(-1);
            asked_fillers_.push_back(filler.question);
        }
        trials.emplace_back(chosen.question, chosen.answer,
                            _build_options(chosen.answer, chosen.wrong, *engine_), true);
        trials.back().photo = chosen.photo;
        trial_gaps_.push_back(gap);
    }
    current_trial = trials.front();
}

std::vector<Trial> LevelManager::fresh_fillers(int count) {
    std::vector<FillerEntry> unused;
    for (const FillerEntry& filler : fillers_) {
        if (std::find(asked_fillers_.begin(), asked_fillers_.end(), filler.question) ==
            asked_fillers_.end()) {
            unused.push_back(filler);
        }
    }
    std::vector<FillerEntry> drawn =
        random_sample(unused, static_cast<std::size_t>(count), *engine_);
    // Only a level that has used the whole table asks one again.
    while (static_cast<int>(drawn.size()) < count && !fillers_.empty()) {
        drawn.push_back(fillers_[random_index(fillers_.size(), *engine_)]);
    }
    std::vector<Trial> out;
    for (const FillerEntry& filler : drawn) {
        out.emplace_back(filler.question, filler.answer,
                         _build_options(filler.answer, filler.wrong, *engine_), false);
        // Noted at once, so that the next gap filled by the same ask_again_after_miss call avoids
        // these too.
        asked_fillers_.push_back(filler.question);
    }
    return out;
}

bool LevelManager::ask_again_after_miss() {
    const auto index = static_cast<std::size_t>(current_trial_index);
    if (!fact || index >= trials.size() || index >= trial_gaps_.size() || trial_gaps_[index] < 0) {
        return false;
    }
    const int failed_gap = trial_gaps_[index];
    // Right at gaps 0 and 1, then wrong at 2 gives {1, 2}: filler, fact, filler, filler, fact are
    // inserted. A miss at gap 0 with nothing right yet gives just {0}, an immediate repeat.
    std::vector<int> again{std::max(0, last_right_gap_)};
    if (failed_gap != again.front()) {
        again.push_back(failed_gap);
    }
    const int room = MAX_EXTRA_ASKINGS - extra_askings_;
    if (room <= 0) {
        return false;
    }
    if (static_cast<int>(again.size()) > room) {
        // Cutting from the back keeps the return to the last right gap: with room for one, {1, 2}
        // becomes {1}.
        again.resize(static_cast<std::size_t>(room));
    }
    std::vector<Trial> inserted;
    std::vector<int> inserted_gaps;
    for (int gap : again) {
        for (Trial& filler : fresh_fillers(gap)) {
            inserted.push_back(std::move(filler));
            inserted_gaps.push_back(-1);
        }
        inserted.emplace_back(fact->question, fact->answer,
                              _build_options(fact->answer, fact->wrong, *engine_), true);
        inserted.back().photo = fact->photo;
        inserted_gaps.push_back(gap);
    }
    extra_askings_ += static_cast<int>(again.size());
    // Both inserts use the same offset and length, which keeps the lists aligned. The current
    // index still points at the missed trial, and the planned trials follow the inserted ones.
    const auto at = static_cast<std::ptrdiff_t>(index + 1);
    trials.insert(trials.begin() + at, inserted.begin(), inserted.end());
    trial_gaps_.insert(trial_gaps_.begin() + at, inserted_gaps.begin(), inserted_gaps.end());
    return true;
}

void LevelManager::push_trial(Trial trial) {
    trials.push_back(std::move(trial));
    // `trials` is public and may have grown without its gaps; the missing places are filled with
    // -1 before the new trial's own entry.
    trial_gaps_.resize(trials.size() - 1, -1);
    trial_gaps_.push_back(-1);
    current_trial_index = static_cast<int>(trials.size()) - 1;
    current_trial = trials.back();
}

std::optional<Trial> LevelManager::get_current_trial() const { return current_trial; }

// Call once per trial: it does not step on, and a repeated right answer would score again.
bool LevelManager::check_answer(int option_index) {
    // A trial whose options lack the answer has no correct index to match.
    const bool correct = current_trial && current_trial->correct_index >= 0 &&
                         option_index == current_trial->correct_index;
    if (correct) {
        ++score;
        const auto index = static_cast<std::size_t>(current_trial_index);
        if (index < trial_gaps_.size() && trial_gaps_[index] >= 0) {
            // Sets the gap from which ask_again_after_miss restarts after a later miss.
            last_right_gap_ = trial_gaps_[index];
        }
    }
    return correct;
}

bool LevelManager::next_trial() {
    const int count = static_cast<int>(trials.size());
    // Stop at one past the last trial, so repeated calls keep reporting the same end.
    current_trial_index = std::min(current_trial_index + 1, count);
    if (current_trial_index < count) {
        current_trial = trials[static_cast<std::size_t>(current_trial_index)];
        return true;
    }
    // current_trial keeps the last trial here; only the index has moved past the end.
    return false;
}

bool LevelManager::is_last_level() const { return current_level >= TOTAL_LEVELS - 1; }

// Changes the number only; trials and score stay until start_level is called.
void LevelManager::next_level() { ++current_level; }

// Level and question count from 1 here, and the total grows when askings are inserted.
LevelInfo LevelManager::get_level_info() const {
    return LevelInfo{current_level + 1, current_trial_index + 1, static_cast<int>(trials.size()),
                     score};
}

}  // namespace hwirodam
