// The records, the engine's part: the figures the caregiver's view opens
// with, kept as each answer is stored, and the family's data sheet. The view
// itself and its report open natively only (choice_engine_screens_native.cpp);
// its pages and buttons are screens/records_screen, drawn by records_view.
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

AnswerSummaryStore& ChoiceGame::_records_store() {
    const std::filesystem::path answers = answer_log->current_file();
    if (!records_store_ || records_store_->answers_file() != answers) {
        records_store_ = std::make_unique<AnswerSummaryStore>(
            answers, answers.parent_path() / answer_summary_file_name(params.SESSION_NAME));
    }
    return *records_store_;
}

void ChoiceGame::_note_answer_stored() {
    _refresh_menu_note();
    if (!options.records_view) {
        return;
    }
    try {
        _records_store().refresh();
    } catch (...) {
        // The figures catch up when the view opens; the answer is stored.
    }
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
