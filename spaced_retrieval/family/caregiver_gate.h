// The door to the caregiver's area: a four-digit number chosen on first use
// (typed twice), asked on every entry after. A forgotten number is never
// shown or recovered; it can only be replaced, and the family's facts are
// erased with it, so nobody reads them by claiming to have forgotten.
#pragma once

#include "family/family_store.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace hwirodam {

class CaregiverGate {
  public:
    enum class Step {
        CHOOSE,   // no number yet: type a new one
        CONFIRM,  // the new number once more
        ASK,      // type the number
        FORGOT,   // asked whether to erase the facts and choose again
        OPEN,     // the caregiver's area
    };

    // `store` and `engine` must outlive the gate; the store is loaded.
    CaregiverGate(FamilyStore& store, std::mt19937_64& engine);

    Step step() const { return step_; }
    // The catalogue key of what the current step asks.
    std::string prompt_key() const;

    // Four digits typed in CHOOSE, CONFIRM or ASK. The catalogue key of a
    // message when they are refused, nullopt when the step moved on.
    std::optional<std::string> enter(std::string_view digits);
    // ASK: "I forgot the number".
    void forgot();
    // FORGOT: erase the facts and the number, then choose a new one. The
    // key of a message when the erasing could not be stored.
    std::optional<std::string> erase_and_choose_again();
    // Back one step: FORGOT to ASK, CONFIRM to CHOOSE; OPEN closes to ASK.
    void back();

  private:
    FamilyStore& store_;
    std::mt19937_64& engine_;
    Step step_;
    std::string first_;
};

}  // namespace hwirodam
