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
};

struct LevelInfo {
    int level = 0;
    int question = 0;
    int total_questions = 0;
    int score = 0;
};

LevelConfig get_level_config(int level_index);
std::vector<std::string> _build_options(const std::string& answer,
                                        const std::vector<std::string>& wrong);

// The one process-wide generator, seeded from std::random_device.
std::mt19937_64& random_engine();

class LevelManager {
  public:
    void start_level(int level_index);
    std::optional<Trial> get_current_trial() const;
    bool check_answer(int option_index);
    bool next_trial();
    bool is_last_level() const;
    void next_level();
    LevelInfo get_level_info() const;

    int current_level = 0;
    int current_trial_index = 0;
    int score = 0;
    std::vector<Trial> trials;
    std::optional<Trial> current_trial;
    std::vector<StudyScreen> study_screens;
    std::optional<FactEntry> fact;
};

}  // namespace hwirodam
