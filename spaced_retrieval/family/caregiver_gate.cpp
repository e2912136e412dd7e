#include "family/caregiver_gate.h"

namespace hwirodam {

CaregiverGate::CaregiverGate(FamilyStore& store, std::mt19937_64& engine)
    : store_(store), engine_(engine), step_(store.record().pin ? Step::ASK : Step::CHOOSE) {}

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

std::optional<std::string> CaregiverGate::enter(std::string_view digits) {
    if (step_ == Step::FORGOT || step_ == Step::OPEN) return std::nullopt;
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
            const std::optional<CaregiverPin> pin = make_pin(digits, engine_);
            first_.clear();
            if (auto failed = store_.set_pin(*pin)) {
                step_ = Step::CHOOSE;
                return failed;
            }
            step_ = Step::OPEN;
            return std::nullopt;
        }
        case Step::ASK:
            if (!store_.record().pin || !pin_matches(*store_.record().pin, digits)) {
                return std::string("caregiver_pin_wrong");
            }
            step_ = Step::OPEN;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void CaregiverGate::forgot() {
    if (step_ == Step::ASK) step_ = Step::FORGOT;
}

std::optional<std::string> CaregiverGate::erase_and_choose_again() {
    if (step_ != Step::FORGOT) return std::nullopt;
    if (auto failed = store_.erase_all()) return failed;
    step_ = Step::CHOOSE;
    return std::nullopt;
}

void CaregiverGate::back() {
    if (step_ == Step::FORGOT || step_ == Step::OPEN) step_ = Step::ASK;
    if (step_ == Step::CONFIRM) {
        first_.clear();
        step_ = Step::CHOOSE;
    }
}

}  // namespace hwirodam
