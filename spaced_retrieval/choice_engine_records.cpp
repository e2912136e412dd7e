// The caregiver's view of the records, the engine's part: the figures it
// opens with, kept as each answer is stored, and the report it makes. Its
// pages and buttons are screens/records_screen, drawn by records_view.
#include "../shared/data_files.h"
#include "../shared/user_data_dir.h"
#include "choice_engine.h"
#include "family/family_store.h"
#include "records/records_report.h"
#include "system/platform_open.h"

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

std::unique_ptr<OverMenuScreen> ChoiceGame::_records_view() {
    AnswerSummary summary;
    try {
        summary = _records_store().refresh();
    } catch (...) {
        // A folder that cannot be read shows no figures rather than no view.
    }
    return std::make_unique<RecordsScreen>(
        *ui_renderer,
        build_records_model(summary, _records_today(), *ui_renderer,
                            _family_sheet(REPORT_SHEET_SESSIONS)),
        [this] { return _make_report(); });
}

std::filesystem::path ChoiceGame::records_report_file() const {
    std::filesystem::path dir;
    if (options.report_dir) {
        dir = *options.report_dir;
    } else if (options.player_data_dir) {
        dir = *options.player_data_dir;
    } else if (const std::optional<std::filesystem::path> data = user_data_dir(PROGRAM_FOLDER)) {
        dir = *data;
    }
    return dir.empty() ? std::filesystem::path() : dir / RECORDS_REPORT_FILE;
}

std::string ChoiceGame::_make_report() {
    const std::filesystem::path file = records_report_file();
    const auto with_path = [&](const char* key, const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return fill_text(language_manager->get_text(key),
                         {{"path", std::string(text.begin(), text.end())}});
    };
    const std::string html = report_html(_records_store().summary(), _records_today(),
                                         *language_manager, _family_sheet(REPORT_SHEET_SESSIONS));
    if (file.empty() || !data_files::write_atomically(file, html, true)) {
        return with_path("records_report_not_written", file.parent_path());
    }
    const bool opened = options.open_report ? options.open_report(file) : open_with_system(file);
    return with_path(opened ? "records_report_opened" : "records_report_not_opened", file);
}

}  // namespace hwirodam
