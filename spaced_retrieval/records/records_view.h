// The caregiver's view of the records, drawn by the game: the sessions of
// each of the last twelve weeks as bars with their numbers in words, then
// each fact's figures, a page at a time so that only what is on the screen
// is drawn, with the buttons to turn pages, make the report and go back.
#pragma once

#include "records/answer_summary.h"
#include "records/training_sheet.h"
#include "ui.h"

#include <optional>
#include <string>
#include <vector>

namespace hwirodam {

// The view's buttons, in order.
enum class RecordsButton { Previous, Next, Report, Back };
inline constexpr int RECORDS_BUTTON_COUNT = 4;

struct RecordsLayout {
    int title_y = 0;
    // The band a page's content takes.
    int top = 0;
    int bottom = 0;
    int left = 0;
    int width = 0;
    int page_label_y = 0;
    int status_y = 0;
    std::vector<Rect> buttons;
};
// `label_widths` are the buttons' labels measured in the medium font.
RecordsLayout records_layout(int large_line, int medium_line, int small_line, int screen_width,
                             int screen_height, const std::vector<int>& label_widths);

// One fact as it is drawn: its question, its figures in one or two lines,
// and the line about a lasting change, when there is one.
struct RecordsFact {
    std::string question;
    std::vector<std::string> parts;
    std::vector<std::string> change;
    int height = 0;
};

// What the view shows, made once when it opens: the texts, and which facts
// go on which page.
struct RecordsModel {
    std::string period;
    std::string weeks_total;
    std::vector<WeekCount> weeks;
    std::vector<std::string> week_labels;
    std::vector<std::string> week_counts;
    std::vector<RecordsFact> facts;
    // The facts each page after the first shows: [first, end).
    std::vector<std::pair<int, int>> fact_pages;
    int page_count() const { return 1 + static_cast<int>(fact_pages.size()); }
};

std::vector<std::string> records_button_labels(const LanguageManager& lang);

// The family's facts come first, as their data sheet, in place of their
// figures from the answers.
RecordsModel build_records_model(const AnswerSummary& summary, long long today,
                                 const UIRenderer& ui, const std::vector<SheetFact>& family = {});

RecordsLayout records_layout_for(const UIRenderer& ui);

// Draws page `page` (0: the weeks) with the ring on button `focus`.
void draw_records(UIRenderer& ui, const RecordsModel& model, int page, int focus,
                  const std::string& status);

}  // namespace hwirodam
