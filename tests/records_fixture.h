// A small history of answers, written as the game writes its answers file:
// eight sessions over the last weeks, a built-in fact answered right at
// every first asking, one whose first asking was missed in the last three
// sessions, a family fact, and fillers between them.
#pragma once

#include "../shared/answer_log.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hwirodam::test {

// 2026-12-19, the day the fixture's weeks end with.
inline constexpr long long FIXTURE_TODAY = 20806;

inline const std::string FIXTURE_MEDICINE = "약은 몇 시에 드시기로 했나요?";
inline const std::string FIXTURE_GRANDSON = "손자 이름은 무엇인가요?";
inline const std::string FIXTURE_FAMILY = "큰딸이 사는 동네는 어디인가요?";

inline LocalTime fixture_time(long long day, int minutes) {
    return LocalTime(std::chrono::sys_days(std::chrono::days(day))) + std::chrono::minutes(minutes);
}

// One answer row: `day` days before FIXTURE_TODAY, the session starting at
// 10:00 and the answer `minute` minutes after.
inline AnswerRecord fixture_answer(long long days_ago, int minute, bool target, FactSet facts,
                                   const std::string& question, bool correct, int gap, int trial) {
    AnswerRecord a;
    const long long day = FIXTURE_TODAY - days_ago;
    a.started_at = fixture_time(day, 600);
    a.answered_at = fixture_time(day, 600 + minute);
    a.level = 1;
    a.trial = trial;
    a.is_target = target;
    a.facts = facts;
    a.question = question;
    a.chosen = correct ? "맞는 답" : "틀린 답";
    a.correct = correct;
    if (target) {
        a.gap = gap;
    }
    a.response_ms = 1500 + minute;
    return a;
}

// The id of the fixture's session `days_ago` days before FIXTURE_TODAY.
inline std::string fixture_session(long long days_ago) {
    std::string id = std::to_string(days_ago);
    return std::string(32 - id.size(), 'a') + id;
}

// An answer's row of the fixture's session of that day.
inline std::string fixture_row(long long days_ago, int minute, bool target, FactSet facts,
                               const std::string& question, bool correct, int gap, int trial) {
    return answer_row(
        fixture_answer(days_ago, minute, target, facts, question, correct, gap, trial),
        fixture_session(days_ago));
}

// The fixture's rows, oldest first.
inline std::vector<std::string> fixture_rows() {
    std::vector<std::string> rows;
    // days ago, grandson's first asking right
    const struct {
        long long days_ago;
        bool grandson_right;
        bool family;
    } sessions[] = {{60, true, false}, {45, true, false}, {30, true, true}, {20, false, false},
                    {12, true, true},  {9, false, false}, {4, false, true}, {1, false, false}};
    for (const auto& s : sessions) {
        int trial = 1;
        int minute = 0;
        const auto add = [&](bool target, FactSet set, const std::string& q, bool right, int gap) {
            rows.push_back(fixture_row(s.days_ago, ++minute, target, set, q, right, gap, trial++));
        };
        add(false, FactSet::BuiltIn, "사과는 무슨 색인가요?", true, 0);
        add(true, FactSet::BuiltIn, FIXTURE_MEDICINE, true, 1);
        add(false, FactSet::BuiltIn, "하루는 몇 시간인가요?", false, 0);
        add(false, FactSet::BuiltIn, "일주일은 며칠인가요?", true, 0);
        add(true, FactSet::BuiltIn, FIXTURE_MEDICINE, true, 2);
        add(true, FactSet::BuiltIn, FIXTURE_GRANDSON, s.grandson_right, 3);
        // Asked again later in the session, and answered right: the first
        // asking is what counts.
        add(false, FactSet::BuiltIn, "사과는 무슨 색인가요?", true, 0);
        add(true, FactSet::BuiltIn, FIXTURE_GRANDSON, true, 1);
        if (s.family) {
            add(true, FactSet::Family, FIXTURE_FAMILY, s.days_ago != 30, 4);
        }
    }
    return rows;
}

inline std::string fixture_answers_text() {
    std::string text = csv_row(ANSWER_COLUMNS);
    for (const std::string& row : fixture_rows()) text += row;
    return text;
}

inline void write_fixture_answers(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << fixture_answers_text();
}

}  // namespace hwirodam::test
