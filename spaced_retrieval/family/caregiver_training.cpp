// The caregiver's training screen: which of the family's facts are trained
// now (at most two; the others wait) and how long a session lasts.
#include "family/caregiver_area.h"

#include <algorithm>

namespace hwirodam {

void CaregiverArea::set_training(TrainingStore* training) {
    training_ = training;
    // A training file set aside, newer, or not written: the caregiver can act on it.
    if (training_ != nullptr && training_->notice_key() && message_.empty()) {
        set_message_key(*training_->notice_key(), false);
    }
    ++revision_;
}

TrainingRecord CaregiverArea::training_record() const {
    return training_ != nullptr ? training_->record() : TrainingRecord{};
}

void CaregiverArea::build_training(Page& page, int top, int bottom) const {
    // The area's own margins and gaps (caregiver_area.cpp).
    constexpr int margin = 24;
    constexpr int gap = 12;
    page.title = text("caregiver_training_title");
    const std::vector<FactEntry> facts = to_fact_table(store_.record().facts);
    const TrainingRecord record = training_record();
    const std::vector<std::size_t> now = facts_in_training(facts, record);
    std::vector<AreaWidget> rows;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const char* key = std::find(now.begin(), now.end(), i) != now.end()
                              ? "caregiver_in_training"
                          : is_learned(record, facts[i]) ? "caregiver_learned"
                                                         : "caregiver_waiting";
        AreaWidget row;
        row.text = text(key) + " · " + facts[i].question;
        row.action = AreaAction::TOGGLE_TRAINING;
        row.index = static_cast<int>(i);
        rows.push_back(std::move(row));
    }
    AreaWidget length;
    length.text = text("caregiver_session_length");
    if (const std::size_t at = length.text.find("{minutes}"); at != std::string::npos) {
        length.text.replace(at, 9, std::to_string(valid_session_minutes(record.session_minutes)));
    }
    length.action = AreaAction::SESSION_LENGTH;
    rows.push_back(std::move(length));

    // One row each, as the list of facts: smaller type where eight must fit.
    const int width = std::min(1120, SCREEN_WIDTH - 2 * margin);
    const int x = (SCREEN_WIDTH - width) / 2;
    const int count = static_cast<int>(rows.size());
    const int row_h =
        std::max(ui_.font_small.height() + 6,
                 std::min(ui_.medium_line + 24, (bottom - top - (count - 1) * gap) / count));
    // One size for every row, so the list reads evenly.
    const bool small = row_h < ui_.font_medium.height() + 8 ||
                       std::any_of(rows.begin(), rows.end(), [&](const AreaWidget& row) {
                           return ui_.font_medium.measure(row.text) > width - 2 * margin;
                       });
    int y = top;
    for (AreaWidget& row : rows) {
        row.rect = Rect{x, y, width, row_h};
        row.small = small;
        page.widgets.push_back(std::move(row));
        y += row_h + gap;
    }
}

void CaregiverArea::toggle_training(std::size_t fact) {
    if (training_ == nullptr) return;
    const std::optional<std::string> said =
        toggle_in_training(*training_, to_fact_table(store_.record().facts), fact);
    said ? set_message_key(*said, false) : set_message("", false);
}

void CaregiverArea::next_session_length() {
    if (training_ == nullptr) return;
    const int now = valid_session_minutes(training_record().session_minutes);
    const auto at = std::find(SESSION_MINUTES_CHOICES.begin(), SESSION_MINUTES_CHOICES.end(), now);
    const auto next =
        at + 1 == SESSION_MINUTES_CHOICES.end() ? SESSION_MINUTES_CHOICES.begin() : at + 1;
    const std::optional<std::string> failed = store_session_minutes(*training_, *next);
    failed ? set_message_key(*failed, false) : set_message("", false);
}

}  // namespace hwirodam
