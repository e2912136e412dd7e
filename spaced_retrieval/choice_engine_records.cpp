// The records, the engine's part: the day they count from and the family's
// data sheet. The figures the caregiver's view opens with, kept as each
// answer is stored, the view itself and its report are native only
// (choice_engine_screens_native.cpp); its pages and buttons are
// screens/records_screen, drawn by records_view.
#include "choice_engine.h"
#include "family/family_store.h"

#include <algorithm>
#include <chrono>

namespace hwirodam {

long long ChoiceGame::_records_today() const {
    if (options.records_today) {
        return *options.records_today;
    }
    // The local date, as the rows write it.
    return std::chrono::floor<std::chrono::days>(local_wall_clock_now().time_since_epoch()).count();
}

std::vector<SheetFact> ChoiceGame::_family_sheet(std::size_t sessions) {
    if (!family_store_ || family_store_->record().facts.empty()) {
        return {};
    }
    TrainingStore& training = _training();
    training.load();
    return training_sheet(training.record(), to_fact_table(family_store_->record().facts),
                          *language_manager, sessions);
}

}  // namespace hwirodam
