// The spaced-retrieval level generator: which fact, which fillers, in which
// order, and each question's option order.
#pragma once

#include "constants.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hwirodam {

struct LevelConfig {
    std::vector<int> gaps;
};

struct StudyScreen {
    std::string title;
    std::vector<std::string> lines;
    std::string image;
    // A family fact's photo, as a PNG.
    std::string photo{};
};

struct Trial {
    Trial() = default;
    Trial(std::string question, std::string answer, std::vector<std::string> options,
          bool is_target);

    std::string answer;
    std::vector<std::string> options;
    int correct_index = -1;
    bool is_target = false;
    std::string image;
    std::string prompt;
    std::string study_text;
    std::vector<std::string> option_images;
    // A family fact's photo, shown beside its question.
    std::string photo;
};

struct LevelInfo {
    int level = 0;
    int question = 0;
    int total_questions = 0;
    int score = 0;
};

LevelConfig get_level_config(int level_index);
// The memorise-this screen of a fact.
StudyScreen study_screen_for(const FactEntry& fact);
// The one process-wide generator, seeded from std::random_device.
std::mt19937_64& random_engine();

std::vector<std::string> _build_options(const std::string& answer,
                                        const std::vector<std::string>& wrong);
// The same with the given generator.
std::vector<std::string> _build_options(const std::string& answer,
                                        const std::vector<std::string>& wrong,
                                        std::mt19937_64& engine);

class LevelManager {
  public:
    // The game's own run: the built-in FACTS and FILLERS, drawn with the
    // process-wide generator.
    LevelManager();
    // Levels drawn from the given tables with `engine`, which must outlive
    // the manager. Throws std::invalid_argument when `facts` is empty: a
    // level without a fact to memorise is no level.
    LevelManager(std::vector<FactEntry> facts, std::vector<FillerEntry> fillers,
                 std::mt19937_64& engine);

    void start_level(int level_index);
    std::optional<Trial> get_current_trial() const;
    bool check_answer(int option_index);
    bool next_trial();
    bool is_last_level() const;
    void next_level();
    LevelInfo get_level_info() const;
    // After a miss of the fact: it is asked again after the last gap answered
    // right in this level (none: at once), then the level goes on from the
    // gap that failed. At most MAX_EXTRA_ASKINGS added askings a level; false
    // when the current trial is no asking of the fact or none is left.
    bool ask_again_after_miss();
    // A trial another schedule chose (the family game's): appended and made
    // current, with no asking of its own to repeat.
    void push_trial(Trial trial);

    int current_level = 0;
    int current_trial_index = 0;
    int score = 0;
    std::vector<Trial> trials;
    std::optional<Trial> current_trial;
    std::vector<StudyScreen> study_screens;
    std::optional<FactEntry> fact;

  private:
    std::vector<FactEntry> facts_;
    std::vector<FillerEntry> fillers_;
    std::mt19937_64* engine_;

    // Filler trials for `count` slots, drawn from those this level has not
    // asked while there are any.
    std::vector<Trial> fresh_fillers(int count);

    // Per trial: the fillers before it for an asking of the fact, -1 for a filler.
    std::vector<int> trial_gaps_;
    // The gap of the last asking answered right in this level; -1 for none.
    int last_right_gap_ = -1;
    int extra_askings_ = 0;
    std::vector<std::string> asked_fillers_;
};

inline constexpr int MAX_EXTRA_ASKINGS = 2;

}  // namespace hwirodam
