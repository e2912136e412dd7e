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
};

}  // namespace hwirodam
