/*
 * Runs the caregiver's number as a small state machine: enter, forgot, choose_again and back move
 * step_, and prompt_key turns it into the question to show. A saved number decides the first step,
 * and a new one passes through CHOOSE and CONFIRM, with first_ holding it in between, before the
 * store gets it. The wrong count and the wait sit in the caller's PinTries, so they outlast the
 * gate; they must be ticked for a wait to run out.
 */
#include "family/caregiver_gate.h"

#include <algorithm>

namespace hwirodam {

CaregiverGate::CaregiverGate(FamilyStore& store, std::mt19937_64& engine, PinTries& tries)
    : store_(store),
      engine_(engine),
      step_(store.record().pin ? Step::ASK : Step::CHOOSE),
      tries_(tries) {}

std::string CaregiverGate::prompt_key() const {
    switch (step_) {
        case Step::CHOOSE:
            return "caregiver_choose_pin";
        case Step::CONFIRM:
            return "caregiver_confirm_pin";
        case Step::ASK:
            return "caregiver_ask_pin";
        case Step::FORGOT:
            return "caregiver_forgot_pin";
        case Step::OPEN:
            break;
    }
    return "caregiver_settings";
}

std::optional<std::string> CaregiverGate::wrong_number() {
    ++tries_.wrong;
    if (tries_.wrong < PIN_TRIES_BEFORE_WAIT) return std::string("caregiver_pin_wrong");
    // Doubling from the fifth: a guess at every number would take days.
    const int doublings = std::min(tries_.wrong - PIN_TRIES_BEFORE_WAIT, 16);
    // The fifth wrong number waits 1800 frames, the sixth 1800 << 1 = 3600, and the tenth would
    // wait 57600 but is cut to 54000. The cap of 16 doublings keeps the shift in range however far
    // the count grows.
    tries_.wait_left = std::min(PIN_FIRST_WAIT_FRAMES << doublings, PIN_LONGEST_WAIT_FRAMES);
    return std::string("caregiver_pin_wait");
}

std::optional<std::string> CaregiverGate::enter(std::string_view digits) {
    if (step_ == Step::FORGOT || step_ == Step::OPEN) return std::nullopt;
    // Checked before the digits are looked at, so a try during the wait neither counts as wrong
    // nor lengthens it.
    if (step_ == Step::ASK && tries_.wait_left > 0) return std::string("caregiver_pin_wait");
    if (!is_valid_pin(digits)) return std::string("caregiver_pin_four_digits");
    switch (step_) {
        case Step::CHOOSE:
            first_ = std::string(digits);
            step_ = Step::CONFIRM;
            return std::nullopt;
        case Step::CONFIRM: {
            if (digits != first_) {
                first_.clear();
                step_ = Step::CHOOSE;
                return std::string("caregiver_pin_mismatch");
            }
            // make_pin gives nullopt only for a malformed number, which the check above has
            // already turned away.
            const std::optional<CaregiverPin> pin = make_pin(digits, engine_);
            first_.clear();
            if (auto failed = store_.set_pin(*pin)) {
                // replacing_ stays set after a failed save, so back() can still return to the old
                // number.
                step_ = Step::CHOOSE;
                return failed;
            }
            step_ = Step::OPEN;
            replacing_ = false;
            tries_ = {};
            return std::nullopt;
        }
        case Step::ASK:
            if (!store_.record().pin || !pin_matches(*store_.record().pin, digits)) {
                return wrong_number();
            }
            step_ = Step::OPEN;
            tries_ = {};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void CaregiverGate::forgot() {
    if (step_ == Step::ASK) step_ = Step::FORGOT;
}

void CaregiverGate::choose_again() {
    if (step_ != Step::FORGOT) return;
    replacing_ = true;
    step_ = Step::CHOOSE;
}

void CaregiverGate::back() {
    switch (step_) {
        case Step::FORGOT:
        case Step::OPEN:
            step_ = Step::ASK;
            break;
        case Step::CONFIRM:
            first_.clear();
            step_ = Step::CHOOSE;
            break;
        case Step::CHOOSE:
            // The old number still opens the door.
            if (replacing_ && store_.record().pin) step_ = Step::ASK;
            replacing_ = false;
            break;
        case Step::ASK:
            break;
    }
}

void PinTries::tick(long long frames) {
    if (frames > 0) wait_left = std::max(0LL, wait_left - frames);
}

}  // namespace hwirodam
