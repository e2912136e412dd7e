// The caregiver's figures from the answers file: each fact's figures from a
// fixture history, the same as the page's own fold of the same rows; the
// change line after three missed first askings and not after two; the kept
// summary equal to a full read after rows arrive, after the file is cut or
// replaced, and with a damaged summary file; the report's page escaped.
#include "records/answer_summary.h"
#include "records/records_report.h"
#include "records_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

const std::string KEY = "velnor_33_spaced_retrieval";

AnswerSummary fold_text(const std::string& csv_text) {
    // A full read by a store that has never seen the file.
    TempDir dir;
    write_file(dir.path() / "answers.csv", csv_text);
    AnswerSummaryStore store(dir.path() / "answers.csv", dir.path() / "summary.json");
    return store.refresh();
}

const FactFigures& fact(const AnswerSummary& s, const std::string& facts, const std::string& q) {
    static const FactFigures none;
    const auto it = s.facts.find(facts + "|" + q);
    return it == s.facts.end() ? none : it->second;
}

TEST(AnswerSummaryFigures, EachFactFromTheFixtureHistory) {
    const AnswerSummary s = fold_text(test::fixture_answers_text());
    EXPECT_EQ(s.answers, 67);
    struct Case {
        std::string facts;
        std::string question;
        int asked;
        int sessions;
        int right_firsts;
        std::optional<int> longest_right_gap;
        std::string last_asked;
        bool change;
    };
    const Case cases[] = {
        // Both askings of each session right; the longest gap was 2.
        {"built_in", test::FIXTURE_MEDICINE, 16, 8, 8, 2, "2026-12-18T10:05:00", false},
        // First askings right, right, right, wrong, right, then wrong three
        // times; the second asking of each session (right) does not count
        // as a first one.
        {"built_in", test::FIXTURE_GRANDSON, 16, 8, 4, 3, "2026-12-18T10:08:00", true},
        // Three sessions, the first one missed.
        {"family", test::FIXTURE_FAMILY, 3, 3, 2, 4, "2026-12-15T10:09:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const FactFigures& f = fact(s, c.facts, c.question);
        EXPECT_EQ(f.asked, c.asked);
        EXPECT_EQ(f.sessions, c.sessions);
        EXPECT_EQ(f.right_firsts, c.right_firsts);
        EXPECT_EQ(f.longest_right_gap, c.longest_right_gap);
        EXPECT_EQ(f.last_asked, c.last_asked);
        EXPECT_EQ(missed_in_a_row(f), c.change);
    }
    EXPECT_EQ(s.facts.size(), 3U) << "fillers are no facts";
    // The most recently asked first.
    const std::vector<const FactFigures*> list = fact_list(s);
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[0]->question, test::FIXTURE_GRANDSON);
    EXPECT_EQ(list[2]->question, test::FIXTURE_FAMILY);
}

TEST(AnswerSummaryFigures, SessionsOfEachOfTheLastTwelveWeeks) {
    const AnswerSummary s = fold_text(test::fixture_answers_text());
    const std::vector<WeekCount> weeks = weekly_counts(s.days, test::FIXTURE_TODAY);
    std::vector<int> counts;
    for (const WeekCount& w : weeks) counts.push_back(w.count);
    // Sessions 60, 45, 30, 20, 12, 9, 4 and 1 days before the last day.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2}));
    EXPECT_EQ(weeks.back().from, test::FIXTURE_TODAY - 6);
    const LanguageManager lang;
    EXPECT_EQ(period_text(lang, weeks), "2026년 9월 27일부터 2026년 12월 19일까지");
    EXPECT_EQ(week_text(lang, weeks.back().from), "12월 13일부터");
    EXPECT_EQ(weeks_total_text(lang, weeks), "12주 동안 모두 8번, 가장 많이 하신 주는 2번입니다.");
}

TEST(AnswerSummaryFigures, YearsOfPlayKeepOnlyTheLastHalfYearsDays) {
    std::string text = csv_row(ANSWER_COLUMNS);
    for (long long back = 1000; back >= 0; --back) {
        text +=
            test::fixture_row(back, 1, true, FactSet::BuiltIn, test::FIXTURE_MEDICINE, true, 2, 1);
    }
    const AnswerSummary s = fold_text(text);
    EXPECT_EQ(s.days.size(), 184U);
    EXPECT_EQ(s.days.begin()->first, test::FIXTURE_TODAY - 183);
    EXPECT_EQ(fact(s, "built_in", test::FIXTURE_MEDICINE).sessions, 1001) << "the facts keep all";
    std::vector<int> counts;
    for (const WeekCount& w : weekly_counts(s.days, test::FIXTURE_TODAY)) counts.push_back(w.count);
    EXPECT_EQ(counts, std::vector<int>(12, 7));
}

TEST(AnswerSummaryFigures, TheFactsLineInThePagesWords) {
    const AnswerSummary s = fold_text(test::fixture_answers_text());
    const LanguageManager lang;
    EXPECT_EQ(fact_parts(lang, fact(s, "built_in", test::FIXTURE_GRANDSON)),
              (std::vector<std::string>{"16번 중 12번 맞히셨어요", "회차 첫 질문 8번 중 4번 맞힘",
                                        "마지막 2026년 12월 18일"}));
    // Never answered right.
    const AnswerSummary missed =
        fold_text(csv_row(ANSWER_COLUMNS) +
                  test::fixture_row(3, 1, true, FactSet::Family, "새 질문", false, 5, 1));
    EXPECT_EQ(fact_parts(lang, fact(missed, "family", "새 질문"))[0], "1번 중 0번 맞히셨어요");
}

// First askings of one fact over sessions: right (R) or missed (M), and
// whether a later asking in the same session was right.
TEST(AnswerSummaryChange, ShownAfterThreeMissedFirstAskingsInARowNotAfterTwo) {
    struct Case {
        std::string firsts;
        bool later_right;
        bool change;
    };
    const Case cases[] = {
        {"MM", true, false},   {"MMM", true, true},     {"MMMM", false, true},
        {"RMMM", true, true},  {"MMMR", true, false},   {"MMRMM", true, false},
        {"RRR", false, false}, {"MRMRM", false, false}, {"RMMRMMM", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firsts);
        std::string text = csv_row(ANSWER_COLUMNS);
        long long days_ago = 40;
        for (char first : c.firsts) {
            text += test::fixture_row(days_ago, 1, true, FactSet::BuiltIn, test::FIXTURE_GRANDSON,
                                      first == 'R', 2, 1);
            text += test::fixture_row(days_ago, 2, true, FactSet::BuiltIn, test::FIXTURE_GRANDSON,
                                      c.later_right, 1, 2);
            --days_ago;
        }
        const AnswerSummary s = fold_text(text);
        EXPECT_EQ(missed_in_a_row(fact(s, "built_in", test::FIXTURE_GRANDSON)), c.change);
        const LanguageManager lang;
        const std::string page = report_html(s, test::FIXTURE_TODAY, lang);
        EXPECT_EQ(page.find(lang.get_text("records_change")) != std::string::npos, c.change);
    }
}

// Two copies started in the same second, their rows interleaved: two
// sessions, told apart by their ids; rows of the previous columns count by
// their start; a caregiver's formula reads back as it was typed.
TEST(AnswerSummaryFigures, SessionsAreCountedByTheirIdsAndCellsReadBackUnchanged) {
    const std::string formula = "=HYPERLINK(\"x\")";
    const auto row = [&](const std::string& session, int minute, bool right) {
        AnswerRecord a =
            test::fixture_answer(2, minute, true, FactSet::Family, formula, right, 1, 1);
        return answer_row(a, session);
    };
    const std::string a(32, 'a');
    const std::string b(32, 'b');
    std::string text = csv_row(ANSWER_COLUMNS);
    for (int i = 0; i < 10; ++i) {
        text += row(i % 2 == 0 ? a : b, i + 1, i % 2 == 0);
    }
    // A day before, rows carried from the previous columns: no id.
    AnswerRecord old = test::fixture_answer(3, 1, true, FactSet::Family, formula, true, 4, 1);
    text += answer_row(old, "");
    text += answer_row(old, "");
    ASSERT_NE(text.find("'=HYPERLINK"), std::string::npos) << "written inert";
    const AnswerSummary s = fold_text(text);
    EXPECT_EQ(s.answers, 12);
    EXPECT_EQ(s.days, (std::map<long long, int>{{test::FIXTURE_TODAY - 3, 1},
                                                {test::FIXTURE_TODAY - 2, 2}}));
    const FactFigures& f = fact(s, "family", formula);
    EXPECT_EQ(f.question, formula);
    EXPECT_EQ(f.asked, 12);
    EXPECT_EQ(f.sessions, 3);
    EXPECT_EQ(f.right_firsts, 2) << "a's first right, b's first missed, the old one right";
    EXPECT_EQ(f.longest_right_gap, 4);
}

// The page folds the same rows with its own code (web/js/store/facts.js): both
// give the same figures, read back by Python from the summary file the game
// keeps.
TEST(AnswerSummaryFigures, TheSameAsThePagesFold) {
    TempDir dir;
    const fs::path answers = dir.path() / answers_file_name(KEY);
    test::write_fixture_answers(answers);
    AnswerSummaryStore store(answers, dir.path() / answer_summary_file_name(KEY));
    store.refresh();
    const std::string out =
        test::run_python(R"(
import csv, io, json, subprocess, sys
answers, summary, facts_js = sys.argv[1:4]
with open(answers, newline='', encoding='utf-8') as f:
    text = f.read()
rows = [line + '\r\n' for line in text.split('\r\n')[1:] if line]
script = (
    "import { emptySummary, foldAnswer } from " + json.dumps('file://' + facts_js) + ";\n"
    "const rows = JSON.parse(process.argv[1]);\n"
    "const s = emptySummary();\n"
    "for (const r of rows) foldAnswer(s, r.split(',')[11], r);\n"
    "process.stdout.write(JSON.stringify(s));\n")
page = json.loads(subprocess.run(['node', '--input-type=module', '-e', script, json.dumps(rows)],
                                 check=True, capture_output=True, text=True).stdout)
with open(summary, encoding='utf-8') as f:
    game = json.load(f)
assert game['answers'] == page['answers'], (game['answers'], page['answers'])
mine = {f['facts'] + '|' + f['question']: f for f in game['facts']}
assert set(mine) == set(page['facts']), (sorted(mine), sorted(page['facts']))
for key, p in page['facts'].items():
    g = mine[key]
    for a, b in (('asked', 'asked'), ('sessions', 'sessions'), ('right_firsts', 'rightFirsts'),
                 ('missed_run', 'missedRun'), ('longest_right_gap', 'longestRightGap'),
                 ('last_asked', 'lastAsked')):
        assert g[a] == p[b], (key, a, g[a], p[b])
print(len(page['facts']))
)",
                         {answers.string(), store.summary_file().string(),
                          std::string(HWIRODAM_SOURCE_ROOT) + "/web/js/store/facts.js"});
    EXPECT_EQ(out, "3\n");
}

// ---- Kept up to date --------------------------------------------------------

std::string fixture_header_and(size_t first, size_t end) {
    const std::vector<std::string> rows = test::fixture_rows();
    std::string text = csv_row(ANSWER_COLUMNS);
    for (size_t i = first; i < end && i < rows.size(); ++i) text += rows[i];
    return text;
}

TEST(AnswerSummaryKept, RowsAppendedAreReadAloneAndGiveAFullReadsFigures) {
    TempDir dir;
    const fs::path answers = dir.path() / answers_file_name(KEY);
    const fs::path kept = dir.path() / answer_summary_file_name(KEY);
    const std::vector<std::string> rows = test::fixture_rows();
    write_file(answers, fixture_header_and(0, 20));
    AnswerSummaryStore store(answers, kept);
    store.refresh();
    // One row at a time, as the game appends them.
    for (size_t i = 20; i < 40; ++i) {
        write_file(answers, fixture_header_and(0, i + 1));
        store.refresh();
        EXPECT_EQ(store.last_refresh().bytes_read, rows[i].size()) << "only the new row is read";
        EXPECT_FALSE(store.last_refresh().rebuilt);
    }
    EXPECT_EQ(store.summary(), fold_text(fixture_header_and(0, 40)));
    // The next start reads the kept file and only what was added since.
    write_file(answers, test::fixture_answers_text());
    AnswerSummaryStore next(answers, kept);
    next.refresh();
    EXPECT_TRUE(next.last_refresh().loaded_saved);
    EXPECT_FALSE(next.last_refresh().rebuilt);
    std::uintmax_t added = 0;
    for (size_t i = 40; i < rows.size(); ++i) added += rows[i].size();
    EXPECT_EQ(next.last_refresh().bytes_read, added);
    EXPECT_EQ(next.summary(), fold_text(test::fixture_answers_text()));
    // Nothing new: nothing read, nothing written.
    next.refresh();
    EXPECT_EQ(next.last_refresh().bytes_read, 0U);
    EXPECT_FALSE(next.last_refresh().saved);
}

TEST(AnswerSummaryKept, ARowWithoutItsLineEndWaitsUntilItIsWhole) {
    TempDir dir;
    const fs::path answers = dir.path() / answers_file_name(KEY);
    const std::vector<std::string> rows = test::fixture_rows();
    const std::string whole = fixture_header_and(0, 10);
    write_file(answers, whole + rows[10].substr(0, 30));
    AnswerSummaryStore store(answers, dir.path() / answer_summary_file_name(KEY));
    EXPECT_EQ(store.refresh(), fold_text(whole));
    write_file(answers, whole + rows[10]);
    EXPECT_EQ(store.refresh(), fold_text(whole + rows[10]));
}

// What happens to the answers file or the kept summary between two looks.
TEST(AnswerSummaryKept, AFileCutShortReplacedOrAKeptFileDamagedIsReadAgainOnce) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        // Written over the kept summary between the two looks, when set.
        std::optional<std::string> kept_text;
    };
    const std::vector<std::string> rows = test::fixture_rows();
    std::string replaced = fixture_header_and(0, 30);
    // The same length and header, other rows: a file restored from elsewhere.
    replaced.replace(replaced.size() - rows[29].size(), 10, "2025-01-01");
    const std::string bigger_other = fixture_header_and(5, 67);
    const Case cases[] = {
        {"cut short", fixture_header_and(0, 40), fixture_header_and(0, 12), std::nullopt},
        {"emptied", fixture_header_and(0, 40), "", std::nullopt},
        {"replaced, as long", fixture_header_and(0, 30), replaced, std::nullopt},
        {"replaced, longer", fixture_header_and(0, 30), bigger_other, std::nullopt},
        {"kept file not JSON", fixture_header_and(0, 30), fixture_header_and(0, 40),
         std::string("{\"format\": \"hwirodam-answer-summ")},
        {"kept file of a newer version", fixture_header_and(0, 30), fixture_header_and(0, 40),
         std::string(R"({"format": "hwirodam-answer-summary", "version": 3})")},
        {"kept file with a field missing", fixture_header_and(0, 30), fixture_header_and(0, 40),
         std::string(R"({"format": "hwirodam-answer-summary", "version": 2, "upto": 5})")},
        {"kept file read further than the file", fixture_header_and(0, 30),
         fixture_header_and(0, 31), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path answers = dir.path() / answers_file_name(KEY);
        const fs::path kept = dir.path() / answer_summary_file_name(KEY);
        write_file(answers, c.before);
        {
            AnswerSummaryStore first(answers, kept);
            first.refresh();
        }
        if (c.kept_text) {
            write_file(kept, *c.kept_text);
        }
        if (std::string(c.what) == "kept file read further than the file") {
            // A kept file from a longer answers file that was then lost.
            std::string text = read_file(kept);
            const std::string upto = "\"upto\":" + std::to_string(c.before.size());
            ASSERT_NE(text.find(upto), std::string::npos);
            text.replace(text.find(upto), upto.size(), "\"upto\":999999");
            write_file(kept, text);
        }
        write_file(answers, c.after);
        AnswerSummaryStore store(answers, kept);
        EXPECT_EQ(store.refresh(), fold_text(c.after));
        EXPECT_TRUE(store.last_refresh().rebuilt || !store.last_refresh().loaded_saved);
        EXPECT_EQ(store.last_refresh().bytes_read, c.after.size()) << "read from the start";
        // Once: the figures are kept again, and the next look reads nothing.
        AnswerSummaryStore again(answers, kept);
        EXPECT_EQ(again.refresh(), fold_text(c.after));
        EXPECT_TRUE(again.last_refresh().loaded_saved);
        EXPECT_EQ(again.last_refresh().bytes_read, 0U);
    }
}

TEST(AnswerSummaryKept, TheKeptFileIsJsonPythonReads) {
    TempDir dir;
    const fs::path answers = dir.path() / answers_file_name(KEY);
    test::write_fixture_answers(answers);
    AnswerSummaryStore store(answers, dir.path() / answer_summary_file_name(KEY));
    store.refresh();
    const std::string out = test::run_python(R"(
import json, os, sys
with open(sys.argv[1], encoding='utf-8') as f:
    s = json.load(f)
print(s['format'], s['version'], s['upto'] == os.path.getsize(sys.argv[2]), len(s['days']))
)",
                                             {store.summary_file().string(), answers.string()});
    EXPECT_EQ(out, "hwirodam-answer-summary 3 True 8\n");
}

// ---- The report -------------------------------------------------------------

TEST(RecordsReport, EveryTextIsEscaped) {
    struct Case {
        std::string text;
        std::string html;
    };
    const Case cases[] = {
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {R"("손녀" 'O')", "&quot;손녀&quot; &#39;O&#39;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"그대로", "그대로"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(html_escape(c.text), c.html);
    }
    // A caregiver's fact reaches the page only as text.
    const std::string question = "<img src=x onerror=alert(1)> 딸 & \"사위\"";
    const AnswerSummary s =
        fold_text(csv_row(ANSWER_COLUMNS) +
                  test::fixture_row(2, 1, true, FactSet::Family, question, true, 3, 1));
    const std::string page = report_html(s, test::FIXTURE_TODAY, LanguageManager{});
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find(html_escape(question)), std::string::npos);
}

TEST(RecordsReport, ThePeriodTheWeeksEachFactAndTheNote) {
    const LanguageManager lang;
    const AnswerSummary s = fold_text(test::fixture_answers_text());
    const std::string page = report_html(s, test::FIXTURE_TODAY, lang);
    for (const std::string& text :
         {std::string("2026년 9월 27일부터 2026년 12월 19일까지"), std::string("12월 13일부터"),
          std::string("16번 중 12번 맞히셨어요 · 회차 첫 질문 8번 중 4번 맞힘"),
          test::FIXTURE_FAMILY, lang.get_text("records_not_diagnosis"),
          lang.get_text("records_change"), std::string("size: A4")}) {
        SCOPED_TRACE(text);
        EXPECT_NE(page.find(text), std::string::npos);
    }
    // One change line: only the grandson's first askings were missed three times.
    const std::string change = lang.get_text("records_change");
    EXPECT_EQ(page.find(change, page.find(change) + 1), std::string::npos);
}

}  // namespace
}  // namespace hwirodam
