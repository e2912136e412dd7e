// The answers file: each answer's row byte for byte, read back by Python's
// csv module; the file beside the session file with its header once; and a
// played game writing one row per answer, joined to its session's row.
#include "answer_log.h"
#include "csv_cells.h"
#include "engine_harness.h"
#include "family/family_facts.h"
#include "pending_rows.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::read_file;
using test::run_python;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Fourteen columns, ended by CRLF like each row. Tests that need the column names cut those last
// two characters off before splitting.
const std::string HEADER =
    "started_at,answered_at,level,trial,kind,facts,question,chosen,correct,gap,response_ms,"
    "session,asking,interval_s\r\n";
// The first eleven columns of HEADER in the same order, so a previous row turns into a present one
// by gaining three empty cells at its end.
const std::string PREVIOUS_HEADER =
    "started_at,answered_at,level,trial,kind,facts,question,chosen,correct,gap,response_ms\r\n";

// The 999 milliseconds are deliberate: 14:20:03.999 has to be written as 14:20:03, so a writer
// that rounded to the nearest second would give 14:20:04 and fail the expected bytes.
LocalTime at(int hour, int minute, int second) {
    return sys_days{year{2026} / 12 / 18} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{999};
}

// Starts with one empty piece, so n separators give n + 1 pieces and empty ones survive: "a,,b"
// gives "a", "" and "b". Empty text gives a single empty piece, not none.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Cells may hold commas, quotes and CRLF, so the rows come back from Python joined by the control
// characters 0x1F between cells and 0x1E between rows, which no cell here uses. The newline=''
// keeps a CRLF inside a quoted cell as it is, strict=True makes Python raise on malformed CSV, and
// writing to sys.stdout.buffer avoids any newline or encoding change on the way out.
Rows python_rows(const fs::path& file) {
    const std::string out = run_python(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, strict=True))
sys.stdout.buffer.write('\x1e'.join('\x1f'.join(r) for r in rows).encode('utf-8'))
)",
                                       {file.string()});
    Rows rows;
    for (const auto& line : split(out, '\x1e')) {
        rows.push_back(split(line, '\x1f'));
    }
    return rows;
}

// Builds a record with fixed times and level, so the expected rows differ only in what the caller
// passes. The asking and its interval are left unset, which is why most expected rows end in two
// blank cells; planned() fills them.
AnswerRecord answer(bool target, FactSet facts, std::string question, std::string chosen,
                    bool correct, std::optional<int> gap, long long ms) {
    AnswerRecord a;
    a.started_at = at(14, 20, 3);
    a.answered_at = at(14, 21, 7);
    a.level = 3;
    // The expected rows rely on this: a target's fourth cell is 4 and a filler's is 2.
    a.trial = target ? 4 : 2;
    a.is_target = target;
    a.facts = facts;
    a.question = std::move(question);
    a.chosen = std::move(chosen);
    a.correct = correct;
    a.gap = gap;
    a.response_ms = ms;
    return a;
}

// Thirty-two characters, the same length the played game's session ids are checked for below.
const std::string SESSION = "0123456789abcdef0123456789abcdef";

// The same answer in two forms: bytes is the raw line with its CRLF, fields is what a CSV reader
// makes of it. CSV quoting shows only in bytes, while the apostrophe put before a formula shows in
// both, because it is part of the cell's text and a CSV reader does not remove it.
struct RowCase {
    const char* name;
    AnswerRecord answer;
    std::string bytes;
    std::vector<std::string> fields;
};

AnswerRecord planned(AnswerRecord a, std::string asking, int interval_s) {
    a.asking = std::move(asking);
    a.interval_s = interval_s;
    return a;
}

// Other tests pick cases by position (0, 1 and 2), so a new case belongs at the end. A gap of 0 is
// written as 0 and a missing gap as an empty cell. In the formula case both protections meet: the
// apostrophe goes in front of the text first, then the cell is quoted for its commas and its inner
// quotes are doubled, giving "'=HYPERLINK(""...
std::vector<RowCase> row_cases() {
    return {
        {"a target answered right",
         answer(true, FactSet::BuiltIn, "약은 언제 드시나요?", "아침 8시", true, 2, 2350),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,4,target,built_in,약은 언제 드시나요?,아침 "
         "8시,1,2,2350," +
             SESSION + ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "4", "target", "built_in",
          "약은 언제 드시나요?", "아침 8시", "1", "2", "2350", SESSION, "", ""}},
        {"a filler answered wrong, no gap",
         answer(false, FactSet::BuiltIn, "사과는 무슨 색인가요?", "파란색", false, std::nullopt,
                517),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,2,filler,built_in,사과는 무슨 색인가요?,"
         "파란색,0,,517," +
             SESSION + ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "2", "filler", "built_in",
          "사과는 무슨 색인가요?", "파란색", "0", "", "517", SESSION, "", ""}},
        {"a family fact with a comma, quotes and a line break",
         answer(true, FactSet::Family, "손자 이름은, \"막내\"?", "민준\r\n서준", true, 0, 0),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,4,target,family,\"손자 이름은, "
         "\"\"막내\"\"?\",\"민준\r\n서준\",1,0,0," +
             SESSION + ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "4", "target", "family",
          "손자 이름은, \"막내\"?", "민준\r\n서준", "1", "0", "0", SESSION, "", ""}},
        {"the family's asking and its planned interval",
         planned(answer(true, FactSet::Family, "약은 언제?", "저녁", true, 3, 900), "training",
                 240),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,4,target,family,약은 언제?,저녁,1,3,900," +
             SESSION + ",training,240\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "4", "target", "family", "약은 언제?",
          "저녁", "1", "3", "900", SESSION, "training", "240"}},
        // A spreadsheet would run these; each is written with an apostrophe.
        {"a caregiver's formula as the question",
         answer(true, FactSet::Family, "=HYPERLINK(\"http://x\",\"약\")", "+1", false, 1, 10),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,4,target,family,\"'=HYPERLINK(\"\"http://"
         "x\"\",\"\"약\"\")\",'+1,0,1,10," +
             SESSION + ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "4", "target", "family",
          "'=HYPERLINK(\"http://x\",\"약\")", "'+1", "0", "1", "10", SESSION, "", ""}},
        {"minus and at",
         answer(false, FactSet::Family, "@SUM(A1)", "-2", true, std::nullopt, 10),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,2,filler,family,'@SUM(A1),'-2,1,,10," +
             SESSION + ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "2", "filler", "family", "'@SUM(A1)",
          "'-2", "1", "", "10", SESSION, "", ""}},
        {"a tab first, and an apostrophe the caregiver typed before a formula",
         answer(false, FactSet::Family, "\t탭", "'=1+1", true, std::nullopt, 10),
         "2026-12-18T14:20:03,2026-12-18T14:21:07,3,2,filler,family,'\t탭,''=1+1,1,,10," + SESSION +
             ",,\r\n",
         {"2026-12-18T14:20:03", "2026-12-18T14:21:07", "3", "2", "filler", "family", "'\t탭",
          "''=1+1", "1", "", "10", SESSION, "", ""}},
    };
}

// Each row is checked alone through answer_row and again through the file that record() builds up.
// The file is compared once, after the last row, so a repeated header or a lost line end between
// rows would show.
TEST(AnswerRow, EachAnswerByteForByteAndAsPythonReadsIt) {
    TempDir dir;
    AnswerLog log("velnor_33_spaced_retrieval", dir.path());
    std::string expected = HEADER;
    // Without dropping the CRLF, the last name would be "interval_s\r\n" and would not match
    // Python's "interval_s".
    Rows fields = {split(HEADER.substr(0, HEADER.size() - 2), ',')};
    for (const RowCase& c : row_cases()) {
        EXPECT_EQ(answer_row(c.answer, SESSION), c.bytes) << c.name;
        log.record(SESSION, c.answer);
        expected += c.bytes;
        fields.push_back(c.fields);
    }
    EXPECT_EQ(read_file(log.log_path()), expected);
    EXPECT_EQ(python_rows(log.log_path()), fields);
    EXPECT_EQ(log.log_path().filename(), "velnor_33_spaced_retrieval_answers.csv");
}

// The cases fix the rule in both directions. A cell gets one more apostrophe when, after any
// apostrophes it already starts with, comes =, +, -, @, a tab or a carriage return. So a typed '=x
// becomes ''=x and reads back as '=x; had it been left alone, reading would strip the apostrophe
// that was typed. 'x holds no formula, so neither direction changes it.
TEST(AnswerCells, WhatIsWrittenInertReadsBackAsItWas) {
    const struct {
        std::string field;
        std::string cell;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+82 10", "'+82 10"},
        {"-3", "'-3"},
        {"@x", "'@x"},
        {"\tx", "'\tx"},
        {"\rx", "'\rx"},
        {"'=x", "''=x"},
        {"''-x", "'''-x"},
        {"'x", "'x"},
        {"x=1", "x=1"},
        {"", ""},
        {"'", "'"},
        {"약은 언제?", "약은 언제?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(inert_cell(c.field), c.cell);
        EXPECT_EQ(inert_cell_value(c.cell), c.field);
    }
}

// Rounds to the nearest millisecond at 60 frames a second: 1 frame is 16.67 ms and gives 17, 2
// frames are 33.33 ms and give 33. The case of -1 shows that negatives round the same way, to -17;
// adding a half and cutting off the fraction would give -16.
TEST(AnswerRow, FramesBecomeWholeMilliseconds) {
    const struct {
        long long frames;
        long long ms;
    } cases[] = {{0, 0}, {1, 17}, {2, 33}, {30, 500}, {59, 983}, {60, 1000}, {61, 1017}, {-1, -17}};
    for (const auto& c : cases) {
        EXPECT_EQ(frames_to_ms(c.frames, 60), c.ms) << c.frames;
    }
}

// The number handed on with a row counts within its session and starts again at 1 when the session
// changes, so s1, s1, s2, s2, s2 gives 1, 2, 1, 2, 3.
TEST(AnswerLogFile, HeaderOnceAndEachRowHandedOnWithItsPlaceInItsSession) {
    TempDir dir;
    AnswerLog log("velnor_33_spaced_retrieval", dir.path() / "logs", dir.path() / "fallback");
    std::vector<WrittenAnswer> handed;
    log.on_row_written = [&handed](const WrittenAnswer& w) { handed.push_back(w); };
    fs::create_directories(dir.path() / "logs");
    const AnswerRecord a = row_cases()[0].answer;
    const std::vector<std::string> session_of = {"s1", "s1", "s2", "s2", "s2"};
    for (const std::string& session : session_of) {
        log.record(session, a);
    }
    // Stops the test here on a wrong count, since the loop below uses the same index into handed,
    // numbers and session_of.
    ASSERT_EQ(handed.size(), 5U);
    const std::vector<int> numbers = {1, 2, 1, 2, 3};
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].number, numbers[i]) << i;
        EXPECT_EQ(handed[i].text, answer_row(a, session_of[i]));
        EXPECT_EQ(handed[i].file, log.log_path());
    }
    std::string five;
    for (const std::string& session : session_of) {
        five += answer_row(a, session);
    }
    EXPECT_EQ(read_file(log.log_path()), HEADER + five);
    // The fallback folder is not even created while the first folder takes the rows.
    EXPECT_FALSE(fs::exists(dir.path() / "fallback"));
}

TEST(AnswerLogFile, AFolderThatCannotTakeItSendsTheRowToTheFallback) {
    TempDir dir;
    // A file where the folder should be: nothing can be created below it.
    test::write_file(dir.path() / "blocked", "");
    AnswerLog log("velnor_33_spaced_retrieval", dir.path() / "blocked", dir.path() / "fallback");
    std::vector<WrittenAnswer> handed;
    log.on_row_written = [&handed](const WrittenAnswer& w) { handed.push_back(w); };
    log.record(SESSION, row_cases()[1].answer);
    const fs::path target = dir.path() / "fallback" / "velnor_33_spaced_retrieval_answers.csv";
    // The fallback file is a complete answers file of its own, with the header before its first
    // row.
    EXPECT_EQ(read_file(target), HEADER + row_cases()[1].bytes);
    ASSERT_EQ(handed.size(), 1U);
    // The row is handed on with the file it really went to, not the one that was tried first.
    EXPECT_EQ(handed[0].file, target);
}

// Unlike the test above, the folder itself is usable here and only the log's own path is taken.
// The log then does not move to the second folder: the row goes to a pending file there, and the
// next record() writes it out ahead of the new one.
TEST(AnswerLogFile, ALogThatTakesNoRowNowKeepsItWaitingInOrder) {
    TempDir dir;
    AnswerLog log("velnor_33_spaced_retrieval", dir.path() / "logs", dir.path() / "per_user");
    std::vector<WrittenAnswer> handed;
    log.on_row_written = [&handed](const WrittenAnswer& w) { handed.push_back(w); };
    // A folder where the log should be: not this log, so the row waits.
    fs::create_directories(log.log_path());
    const std::vector<RowCase> cases = row_cases();
    log.record(SESSION, cases[0].answer);
    const PendingRows pending(dir.path() / "per_user" /
                              "velnor_33_spaced_retrieval_answers_pending.csv");
    // The pending file keeps the row in its final bytes, so it can later be added to the log
    // unchanged.
    EXPECT_EQ(pending.rows(), (std::vector<std::string>{cases[0].bytes}));
    EXPECT_FALSE(fs::exists(dir.path() / "per_user" / "velnor_33_spaced_retrieval_answers.csv"))
        << "the answers are never split between two places";
    // A waiting row is not announced, because it is not in the log yet.
    EXPECT_TRUE(handed.empty());
    // The log can take rows again: the waiting one first, then the new one.
    fs::remove(log.log_path());
    log.record(SESSION, cases[1].answer);
    EXPECT_EQ(read_file(log.log_path()), HEADER + cases[0].bytes + cases[1].bytes);
    EXPECT_TRUE(pending.rows().empty());
}

// What is at the answers file's path before the first answer of a run, and
// what it holds after two: an empty file takes the header, a file begun with
// one of our rows takes the rows after it, and a file of the previous columns
// is kept aside whole while its rows go on in the present columns.
TEST(AnswerLogFile, AnEmptyFileOrOneOfThePreviousColumnsTakesTheRowsAndKeepsItsOwn) {
    const std::vector<RowCase> rc = row_cases();
    // Eleven cells, with a formula written bare. Being carried over must both protect that cell
    // and add the three blank ones, as carried shows.
    const std::string previous_row =
        "2026-12-01T09:00:00,2026-12-01T09:01:00,1,2,target,family,=1+2,저녁,1,0,700\r\n";
    const std::string carried =
        "2026-12-01T09:00:00,2026-12-01T09:01:00,1,2,target,family,'=1+"
        "2,저녁,1,0,700,,,\r\n";
    // When kept is unset, the test requires that no copy was made at all.
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        std::optional<std::string> kept;  // the copy beside it, `.previous`
    };
    // The file that begins with a row of ours stays without a header: nothing is put in front of
    // existing rows.
    const Case cases[] = {
        {"empty", "", HEADER + rc[0].bytes + rc[1].bytes, std::nullopt},
        {"begun with a row of ours", rc[2].bytes, rc[2].bytes + rc[0].bytes + rc[1].bytes,
         std::nullopt},
        {"the previous columns", PREVIOUS_HEADER + previous_row,
         HEADER + carried + rc[0].bytes + rc[1].bytes, PREVIOUS_HEADER + previous_row},
        {"the previous header alone", PREVIOUS_HEADER, HEADER + rc[0].bytes + rc[1].bytes,
         PREVIOUS_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        AnswerLog log("velnor_33_spaced_retrieval", dir.path() / "logs", dir.path() / "per_user");
        fs::create_directories(dir.path() / "logs");
        test::write_file(log.log_path(), c.before);
        log.record(SESSION, rc[0].answer);
        log.record(SESSION, rc[1].answer);
        EXPECT_EQ(read_file(log.log_path()), c.after);
        // Both rows must have reached the log itself; a row left in the pending file would count
        // here.
        EXPECT_EQ(log.notice().waiting_rows, 0U);
        fs::path kept = log.log_path();
        // Appending with += extends the file name to "..._answers.csv.previous"; /= would have
        // named an entry inside a folder.
        kept += ".previous";
        EXPECT_EQ(fs::exists(kept), c.kept.has_value());
        if (c.kept) {
            EXPECT_EQ(read_file(kept), *c.kept);
        }
    }
}

// Rows that waited from a copy of before the session's id: they reach the
// log in the present columns, blank where they knew nothing.
TEST(AnswerLogFile, WaitingRowsOfThePreviousColumnsGoOnInThePresentOnes) {
    // No answer is recorded in this test: flush_waiting() alone has to create the log with its
    // header and move the row. The 0 it returns means that nothing is left waiting.
    TempDir dir;
    const fs::path per_user = dir.path() / "per_user";
    fs::create_directories(per_user);
    test::write_file(per_user / "velnor_33_spaced_retrieval_answers_pending.csv",
                     "2026-12-01T09:00:00,2026-12-01T09:01:00,1,2,filler,built_in,사과?,빨강,1,,"
                     "700\r\n");
    AnswerLog log("velnor_33_spaced_retrieval", dir.path() / "logs", per_user);
    EXPECT_EQ(log.flush_waiting(), 0U);
    EXPECT_EQ(read_file(log.log_path()),
              HEADER +
                  "2026-12-01T09:00:00,2026-12-01T09:01:00,1,2,filler,built_in,사과?,빨강,1,,700,,"
                  ",\r\n");
}

// Called once to start the game and again at the end to compare the question, so it must give the
// same fact each time.
FamilyFact family_medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// A played level, of the game's own facts and of the family's: right and
// wrong answers, fillers and the fact's askings, each one row, joined to the
// session's row by its started_at.
TEST(AnswerLogGame, EveryAnswerOfAPlayedLevelIsOneRow) {
    for (const bool family : {false, true}) {
        SCOPED_TRACE(family ? "the family's facts" : "the game's own facts");
        test::EngineHarness h;
        if (family) {
            // The loop below reads the current trial straight away, so this branch must leave the
            // game on its first question, as start_and_pass_study() does for the other one. The
            // frames and settling around the key press let each change of screen finish before the
            // next step.
            h.frame();
            ASSERT_TRUE(h.game->start_family_game(to_fact_table({family_medicine()})));
            h.frame();
            h.settle();
            h.key(SDLK_SPACE);
            h.frame();
            h.settle();
        } else {
            h.start_and_pass_study();
        }
        // What was on screen and which option was picked, noted by the test itself so the file is
        // compared with something other than the log's own record.
        struct Asked {
            bool target;
            std::string question;
            std::string chosen;
            bool correct;
        };
        std::vector<Asked> asked;
        // Right, wrong, in turn, through the whole first level; the family's
        // schedule has no levels, so as many answers.
        const int trials = family ? 6 : static_cast<int>(h.game->levels()->trials.size());
        for (int i = 0; i < trials; ++i) {
            // Copied and noted before answering, because the answer moves the game on to another
            // trial.
            const Trial trial = *h.game->levels()->get_current_trial();
            // The first answer is right, the second wrong, and so on.
            const bool right = i % 2 == 0;
            const int index = right ? h.correct_index() : h.wrong_index();
            asked.push_back({trial.is_target, trial.prompt,
                             trial.options.at(static_cast<std::size_t>(index)), right});
            h.answer(right);
            // The family's miss keeps its answer up longer.
            if (h.game->run_state().state == GameState::FEEDBACK) {
                while (h.game->run_state().state == GameState::FEEDBACK) h.quick_frames(1);
                h.settle();
            }
        }
        // The level-complete overlay: the program's end finishes the session.
        h.game->end_session();

        const fs::path file = h.log_file().parent_path() / "velnor_33_spaced_retrieval_answers.csv";
        const Rows rows = python_rows(file);
        // One more than the answers, for the header. The loop below reads rows[i + 1], so a wrong
        // count has to stop the test.
        ASSERT_EQ(rows.size(), asked.size() + 1);
        EXPECT_EQ(rows[0], split(HEADER.substr(0, HEADER.size() - 2), ','));
        const auto sessions = h.rows();
        ASSERT_EQ(sessions.size(), 1U);
        // Fillers seen since the last target, which is what the gap column should hold. With
        // targets in rows 1, 3 and 6, the count reaches 0, 1 and 2 as each is asked, and a target
        // sets it back to 0.
        int fillers = 0;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const auto& r = rows[i + 1];
            const Asked& a = asked[i];
            ASSERT_EQ(r.size(), 14U) << i;
            EXPECT_EQ(r[0], sessions[0][2]) << "begun when its session began";
            EXPECT_EQ(r[11].size(), 32U) << "its session's id";
            EXPECT_EQ(r[11], rows[1][11]) << "one session, one id";
            // The time comes from the running game, so only its length is checked: a form like
            // 2026-12-18T14:21:07 has 19 characters.
            EXPECT_EQ(r[1].size(), 19U) << r[1];
            EXPECT_EQ(r[2], "1");
            EXPECT_EQ(r[3], std::to_string(i + 1));
            EXPECT_EQ(r[4], a.target ? "target" : "filler");
            EXPECT_EQ(r[5], family ? "family" : "built_in");
            EXPECT_EQ(r[6], a.question);
            EXPECT_EQ(r[7], a.chosen);
            EXPECT_EQ(r[8], a.correct ? "1" : "0");
            // Level 1 asks after 0, 1 and 2 fillers.
            EXPECT_EQ(r[9], a.target ? std::to_string(fillers) : "") << i;
            fillers = a.target ? 0 : fillers + 1;
            // Presses count only after the guard: the answer came after it.
            EXPECT_GE(std::stoll(r[10]), frames_to_ms(PRESS_GUARD_FRAMES, FPS)) << i;
            EXPECT_LT(std::stoll(r[10]), 5000) << i;
        }
        if (!family) {
            const std::vector<std::string> gaps = {rows[1][9], rows[3][9], rows[6][9]};
            // Written out as numbers as well, so a mistake in the running count above cannot hide
            // a wrong schedule.
            EXPECT_EQ(gaps, (std::vector<std::string>{"0", "1", "2"}));
        } else {
            EXPECT_EQ(rows[1][7], asked[0].chosen);
            EXPECT_EQ(rows[1][6], family_medicine().question);
        }
    }
}

}  // namespace
}  // namespace hwirodam
