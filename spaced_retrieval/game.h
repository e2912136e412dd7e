// 휘로담: the spaced-retrieval game on the choice engine.
#pragma once

#include "choice_engine.h"

namespace hwirodam {

class Game : public ChoiceGame {
  public:
    static constexpr const char* CAPTION = "휘로담";
    static constexpr const char* SESSION_NAME = "velnor_33_spaced_retrieval";
    static constexpr int OPTION_COLUMNS = 1;

    explicit Game(EngineOptions options = {})
        : ChoiceGame(GameParams{CAPTION, SESSION_NAME, OPTION_COLUMNS}, std::move(options)) {}
};

}  // namespace hwirodam
