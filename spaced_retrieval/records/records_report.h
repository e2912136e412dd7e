// The caregiver's one-page report: the period, the sessions of each week,
// each fact's figures and the sentence that the game diagnoses nothing, as
// an HTML page that prints on one A4 sheet in large type. Every text is
// escaped: the family's facts are the caregiver's own words.
#pragma once

#include "language.h"
#include "records/answer_summary.h"
#include "records/training_sheet.h"

#include <string>
#include <string_view>

namespace hwirodam {

inline constexpr const char* RECORDS_REPORT_FILE = "hwirodam_report.html";

// `text` safe inside HTML text and attribute values.
std::string html_escape(std::string_view text);

// The page for the twelve weeks that end with day `today`; the family's
// facts first, as their data sheet.
std::string report_html(const AnswerSummary& summary, long long today, const LanguageManager& lang,
                        const std::vector<SheetFact>& sheets = {});

}  // namespace hwirodam
