// The game's own screens over the menu, natively: the settings, the
// caregiver's area and, from it, the records' view with its report and the
// figures it opens with, kept as each answer is stored. In the browser the
// page has its own (choice_engine_screens_browser.cpp).
#include "../shared/data_files.h"
#include "../shared/user_data_dir.h"
#include "choice_engine.h"
#include "family/family_store.h"
#include "platform_utils.h"
#include "records/records_report.h"
#include "system/platform_open.h"

#include <ctime>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

std::unique_ptr<OverMenuScreen> ChoiceGame::_settings_screen(SettingOwner owner,
                                                             std::function<void(bool)> saved) {
    return std::make_unique<SettingsScreen>(
        *ui_renderer, *language_manager, owner, settings_,
        [this, saved = std::move(saved)](const PlayerSettings& chosen) {
            const bool written = apply_settings(chosen, true);
            if (!written) {
                start_notes_.settings_unsaved = true;
                _refresh_menu_note();
            }
            if (saved) {
                saved(written);
            }
        },
        [this] { return _voice_ready(); });
}

void ChoiceGame::_open_settings() { _push_screen(_settings_screen(SettingOwner::Player)); }

const CaregiverArea* ChoiceGame::caregiver_area() const {
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) {
        if (const auto* area = dynamic_cast<const CaregiverScreen*>(it->screen.get())) {
            return &area->area();
        }
    }
    return nullptr;
}

void ChoiceGame::_open_caregiver() {
    if (!family_store_) {
        return;
    }
    // The file as it is now: another copy of the game may have changed it.
    family_store_->load();
    const fs::path home = options.import_home.value_or(user_home_dir());
    // The name the page gives its export too, in the downloads folder where there is one.
    const fs::path downloads = home / "Downloads";
    std::error_code ec;
    const std::time_t now = std::time(nullptr);
    const std::tm* today = std::localtime(&now);
    fs::path export_file =
        (fs::is_directory(downloads, ec) ? downloads : family_store_->file().parent_path()) /
        family_export_name(today ? today->tm_year + 1900 : 1970, today ? today->tm_mon + 1 : 1,
                           today ? today->tm_mday : 1);
    auto area = std::make_unique<CaregiverArea>(
        *family_store_, random_engine(), pin_tries_,
        [this](const FamilyFact& f) {
            if (!fact_fit_) {
                fact_fit_ =
                    std::make_unique<FactFit>(fact_fit_windows(params.OPTION_COLUMNS),
                                              fact_fit_windows(params.OPTION_COLUMNS, true));
            }
            return fact_fit_->check(f);
        },
        *ui_renderer, std::move(export_file),
        options.choose_file ? options.choose_file : FileChooser(choose_file), home);
    TrainingStore& training = _training();
    training.load();
    area->set_training(&training);
    // The screen owns the area, and the settings it opens close before it.
    CaregiverArea* const area_at = area.get();
    _push_screen(std::make_unique<CaregiverScreen>(
        std::move(area),
        [this](const FamilyFact& fact, bool question) { _draw_preview(fact, question); },
        [this, area_at](CaregiverArea::Outcome to) -> std::unique_ptr<OverMenuScreen> {
            if (to == CaregiverArea::Outcome::METHOD_SETTINGS) {
                // How the method trains is the caregiver's, behind the number.
                return _settings_screen(SettingOwner::Caregiver,
                                        [area_at](bool saved) { area_at->settings_saved(saved); });
            }
            return options.records_view ? _records_view() : nullptr;
        }));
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
