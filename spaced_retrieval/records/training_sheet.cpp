/*
 * Turns the training record into translated lines of text for each family fact. The exported entry
 * point walks the facts in the order given, pairs each with its training record, if there is one,
 * and with whether it is among the facts now in training, and then has one helper word the fact's
 * standing and another word a line for each session. Intervals go through one shared function, so
 * a wait of the same length reads the same wherever it appears. Nothing is kept between calls, and
 * the record and the facts are only read.
 */
#include "records/training_sheet.h"

#include "records/answer_summary.h"

#include <algorithm>

namespace hwirodam {

// The zero test has to come first, because 0 also divides by 60 and would read as zero minutes.
// Only whole minutes are put in minutes: 120 gives 2 minutes, while 90 stays 90 seconds.
std::string interval_words(const LanguageManager& lang, int seconds) {
    if (seconds <= 0) return lang.get_text("sheet_at_once");
    if (seconds % 60 == 0) {
        return fill_text(lang.get_text("sheet_minutes"), {{"n", std::to_string(seconds / 60)}});
    }
    return fill_text(lang.get_text("sheet_seconds"), {{"n", std::to_string(seconds)}});
}

namespace {

// A fact without a record reads the same as one whose stage is New, and `in_training` then chooses
// between starting and waiting. That early return also lets the code below use `t` without another
// null test.
std::string state_words(const LanguageManager& lang, const FactTraining* t, bool in_training) {
    if (t == nullptr || t->stage == TrainingStage::New) {
        return lang.get_text(in_training ? "sheet_starting" : "sheet_waiting");
    }
    const auto date = [&](long long day) { return full_date_text(lang, day); };
    switch (t->stage) {
        case TrainingStage::Learned: {
            std::string out = fill_text(lang.get_text("sheet_learned"),
                                        {{"date", date(t->learned_day.value_or(0))}});
            // No value here means no check is left to date, so the line ends by saying the checks
            // are done.
            const std::optional<long long> check = next_check_day(*t);
            out += " · ";
            out += check ? fill_text(lang.get_text("sheet_next_check"), {{"date", date(*check)}})
                         : lang.get_text("sheet_checks_done");
            return out;
        }
        case TrainingStage::Retraining:
            return lang.get_text("sheet_retraining");
        // The remaining stages leave the switch and are worded as progress, the days answered
        // right out of the days needed.
        default:
            break;
    }
    return fill_text(lang.get_text("sheet_training"),
                     {{"days", std::to_string(t->right_days.size())},
                      {"of", std::to_string(LEARNED_AFTER_DAYS)}});
}

std::string session_words(const LanguageManager& lang, const SessionSheet& s) {
    std::vector<std::string> parts{full_date_text(lang, s.day)};
    // This is an optional yes or no: no value means there was no opening question to judge, so it
    // must be tested before its value is read below.
    if (!s.opening_right) {
        parts.push_back(lang.get_text("sheet_first_time"));
    } else {
        parts.push_back(
            lang.get_text(*s.opening_right ? "sheet_opening_right" : "sheet_opening_missed"));
    }
    // The sign carries the case: above zero is the longest interval remembered, exactly zero means
    // right only when asked at once, and below zero means no right answer in the session.
    if (s.longest_right_s > 0) {
        parts.push_back(fill_text(lang.get_text("sheet_longest"),
                                  {{"interval", interval_words(lang, s.longest_right_s)}}));
    } else if (s.longest_right_s == 0) {
        parts.push_back(lang.get_text("sheet_longest_at_once"));
    } else {
        parts.push_back(lang.get_text("sheet_none_right"));
    }
    parts.push_back(
        fill_text(lang.get_text("sheet_right_of_asked"),
                  {{"asked", std::to_string(s.asked)}, {"right", std::to_string(s.right)}}));
    if (!s.missed_s.empty()) {
        std::string missed;
        // Misses are listed in their stored order, parted by commas. A miss at zero or below takes
        // the bare wording for at once, since the "after" phrase needs an interval to fill.
        for (int m : s.missed_s) {
            missed += (missed.empty() ? "" : ", ") +
                      (m > 0 ? fill_text(lang.get_text("sheet_after"),
                                         {{"interval", interval_words(lang, m)}})
                             : interval_words(lang, 0));
        }
        parts.push_back(fill_text(lang.get_text("sheet_missed"), {{"when", missed}}));
    }
    std::string line;
    for (const std::string& p : parts) line += (line.empty() ? "" : " · ") + p;
    return line;
}

}  // namespace

std::vector<SheetFact> training_sheet(const TrainingRecord& record,
                                      const std::vector<FactEntry>& facts,
                                      const LanguageManager& lang, std::size_t max_sessions) {
    // These are indexes into `facts`, which is why the loop below looks for `i` and not for the
    // fact itself.
    const std::vector<std::size_t> training = facts_in_training(facts, record);
    std::vector<SheetFact> out;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const FactTraining* t = find_training(record, facts[i]);
        const bool in_training = std::find(training.begin(), training.end(), i) != training.end();
        SheetFact sheet;
        sheet.question = facts[i].question;
        sheet.state = state_words(lang, t, in_training);
        sheet.learned = t != nullptr && t->stage == TrainingStage::Learned;
        if (t != nullptr) {
            // Walking from the back gives the newest first, provided sessions are appended as they
            // happen. The cap then drops the oldest ones, and a cap of 0 leaves the list empty.
            for (auto s = t->sessions.rbegin();
                 s != t->sessions.rend() && sheet.sessions.size() < max_sessions; ++s) {
                sheet.sessions.push_back(session_words(lang, *s));
            }
        }
        out.push_back(std::move(sheet));
    }
    return out;
}

}  // namespace hwirodam
