// The door to the caregiver's area: a four-digit number chosen on first use
// (typed twice), asked on every entry after. The number guards against a
// slip on the player's screens, not against the family: a forgotten one is
// never shown, but a new one may be chosen, and the facts stay. After a few
// wrong numbers each further try waits a while longer, counted in frames.
#pragma once

#include "family/family_store.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace hwirodam {

// Wrong numbers allowed before the first wait, and how long the waits are.
inline constexpr int PIN_TRIES_BEFORE_WAIT = 5;
inline constexpr long long PIN_FIRST_WAIT_FRAMES = 30LL * 60;
inline constexpr long long PIN_LONGEST_WAIT_FRAMES = 15LL * 60 * 60;

// The wrong numbers typed and the wait they bought. Kept by whoever keeps
// the gate's store open, so closing and opening the area starts no afresh.
struct PinTries {
    int wrong = 0;
    long long wait_left = 0;
    // Frames gone by; the wait runs out with them.
    void tick(long long frames);
};

class CaregiverGate {
  public:
    enum class Step {
        CHOOSE,   // no number yet, or a forgotten one replaced: type a new one
        CONFIRM,  // the new number once more
        ASK,      // type the number
        FORGOT,   // asked whether to choose a new number
        OPEN,     // the caregiver's area
    };

    // `store`, `engine` and `tries` must outlive the gate; the store is loaded.
    CaregiverGate(FamilyStore& store, std::mt19937_64& engine, PinTries& tries);

    Step step() const { return step_; }
    // The catalogue key of what the current step asks.
    std::string prompt_key() const;

    // Four digits typed in CHOOSE, CONFIRM or ASK. The catalogue key of a
    // message when they are refused, nullopt when the step moved on.
    std::optional<std::string> enter(std::string_view digits);
    // ASK: "I forgot the number".
    void forgot();
    // FORGOT: choose a new number; the facts and, until the new one is
    // stored, the old number stay.
    void choose_again();
    // Back one step: FORGOT to ASK, CONFIRM to CHOOSE, a new number's CHOOSE
    // to ASK; OPEN closes to ASK.
    void back();

    // Frames left before a number is taken again; 0 when none.
    long long wait_frames() const { return tries_.wait_left; }
    // The wait in whole seconds, rounded up, as the message says it.
    long long wait_seconds() const { return (tries_.wait_left + 59) / 60; }

  private:
    std::optional<std::string> wrong_number();

    FamilyStore& store_;
    std::mt19937_64& engine_;
    Step step_;
    std::string first_;
    // Choosing a new number in place of a forgotten one.
    bool replacing_ = false;
    PinTries& tries_;
};

}  // namespace hwirodam
