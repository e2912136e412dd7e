// The caregiver's view of the records, the engine's part: opened from the
// state table's rows, its own rows, the report it makes, and the figures
// kept as each answer is stored. Drawn by records_view.
#include "../shared/user_data_dir.h"
#include "choice_engine.h"
#include "family/family_store.h"
#include "records/records_report.h"
#include "system/platform_open.h"

#include <algorithm>
#include <chrono>

namespace hwirodam {

Rect ChoiceGame::records_button() const {
    if (!options.records_view) {
        return Rect{};
    }
    return records_menu_button(*ui_renderer, language_manager->get_text("records_button"));
}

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

void ChoiceGame::_open_records_view() {
    AnswerSummary summary;
    try {
        summary = _records_store().refresh();
    } catch (...) {
        // A folder that cannot be read shows no figures rather than no view.
    }
    records_model_ = build_records_model(summary, _records_today(), *ui_renderer, _family_sheet(4));
    ++records_serial_;
    run_.records_open = true;
    run_.records_page = 0;
    run_.records_focus = static_cast<int>(RecordsButton::Next);
    run_.records_status.clear();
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

void ChoiceGame::_make_report() {
    const std::filesystem::path file = records_report_file();
    const auto with_path = [&](const char* key, const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return fill_text(language_manager->get_text(key),
                         {{"path", std::string(text.begin(), text.end())}});
    };
    const std::string html = report_html(_records_store().summary(), _records_today(),
                                         *language_manager, _family_sheet(MAX_SHEET_SESSIONS));
    if (file.empty() || !replace_file_atomically(file, html)) {
        run_.records_status = with_path("records_report_not_written", file.parent_path());
        return;
    }
    const bool opened = options.open_report ? options.open_report(file) : open_with_system(file);
    run_.records_status =
        with_path(opened ? "records_report_opened" : "records_report_not_opened", file);
}

void ChoiceGame::_records_input(const InputEvent& in, bool press) {
    const int pages = records_model_ ? records_model_->page_count() : 1;
    const auto turn = [&](int page) { run_.records_page = std::clamp(page, 0, pages - 1); };
    const auto activate = [&](int button) {
        switch (static_cast<RecordsButton>(button)) {
            case RecordsButton::Previous:
                turn(run_.records_page - 1);
                break;
            case RecordsButton::Next:
                turn(run_.records_page + 1);
                break;
            case RecordsButton::Report:
                _make_report();
                break;
            case RecordsButton::Back:
                run_.records_open = false;
                records_model_.reset();
                run_.caregiver_open = records_return_to_area_ && caregiver_;
                records_return_to_area_ = false;
                break;
        }
    };
    switch (in.input) {
        case Input::Escape:
            activate(static_cast<int>(RecordsButton::Back));
            break;
        case Input::Report:
            _make_report();
            break;
        case Input::Arrow:
            if (in.key == SDLK_LEFT || in.key == SDLK_RIGHT) {
                run_.records_focus = std::clamp(run_.records_focus + (in.key == SDLK_LEFT ? -1 : 1),
                                                0, RECORDS_BUTTON_COUNT - 1);
            } else {
                turn(run_.records_page + (in.key == SDLK_UP ? -1 : 1));
            }
            break;
        case Input::GuideKey:
            turn(in.key == SDLK_PAGEUP     ? run_.records_page - 1
                 : in.key == SDLK_PAGEDOWN ? run_.records_page + 1
                 : in.key == SDLK_HOME     ? 0
                                           : pages - 1);
            break;
        case Input::Wheel:
            if (in.wheel_y != 0) {
                turn(run_.records_page + (in.wheel_y > 0 ? -1 : 1));
            }
            break;
        case Input::Confirm:
            if (press) {
                activate(run_.records_focus);
            }
            break;
        case Input::Pointer:
            if (press) {
                const std::vector<Rect> buttons = records_layout_for(*ui_renderer).buttons;
                for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
                    const Rect& r = buttons[static_cast<size_t>(i)];
                    if (r.contains(in.pos) && r.contains(in.down_pos)) {
                        run_.records_focus = i;
                        activate(i);
                        break;
                    }
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace hwirodam
