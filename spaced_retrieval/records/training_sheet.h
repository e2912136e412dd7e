// The family's facts as a clinic's data sheet, in words a caregiver can act
// on: where each fact stands (in training, learned on a day, trained again,
// its next check) and a line a session: the opening question right or not,
// how long after it was still remembered, how many of the askings were
// right, and when it was missed.
#pragma once

#include "constants.h"
#include "family/family_schedule.h"
#include "language.h"

#include <cstddef>
#include <string>
#include <vector>

namespace hwirodam {

struct SheetFact {
    std::string question;
    std::string state;
    // Newest first.
    std::vector<std::string> sessions;
    // Learned, and the caregiver may put in the next fact.
    bool learned = false;
    friend bool operator==(const SheetFact&, const SheetFact&) = default;
};

// The newest sessions the one-page report and the page's summary show a fact.
inline constexpr std::size_t REPORT_SHEET_SESSIONS = 6;

// "15초", "2분"; "곧바로" for 0.
std::string interval_words(const LanguageManager& lang, int seconds);

// Each of `facts` in its order, with at most `max_sessions` session lines.
std::vector<SheetFact> training_sheet(const TrainingRecord& record,
                                      const std::vector<FactEntry>& facts,
                                      const LanguageManager& lang, std::size_t max_sessions);

}  // namespace hwirodam
