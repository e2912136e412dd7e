// The caregiver's view of the records through real SDL events (its opening
// is engine_screens_test's): its pages, the report written and handed to the
// opener with its path, the figures kept as answers arrive, and answer rows
// left waiting taken in at start-up.
#include "engine_harness.h"
#include "pending_rows.h"
#include "records/records_report.h"
#include "records_fixture.h"
#include "records_through_area.h"
#include "scenes.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;

// The answers, summary and pending file names in these tests are all built from this one key, so
// the rows a test prepares land in the files that the game under test uses.
const std::string KEY = "velnor_33_spaced_retrieval";

// Null whenever another screen is on top, so the tests also use it to tell whether the records
// view is open; check it before reading a page, focus or status through it.
const RecordsScreen* view(const EngineHarness& h) { return h.game->top_screen<RecordsScreen>(); }

// The game with the fixture history in its answers file; the report's
// opener records what it was given.
struct RecordsGame {
    explicit RecordsGame(bool opens = true, std::optional<fs::path> report_dir = std::nullopt)
        : h([&](EngineOptions& o) {
              // The history has to be in the answers file while the options are still being set
              // up, so that the game already finds it there when it starts.
              write_fixture_answers(*o.log_dir / answers_file_name(KEY));
              o.records_today = FIXTURE_TODAY;
              o.report_dir = report_dir;
              // The opener keeps `this`, so a RecordsGame must stay where it was built: a copy or
              // a move would leave the callback filling the old object's list. `opens` is captured
              // by value because the parameter is gone once the constructor returns.
              o.open_report = [this, opens](const fs::path& file) {
                  opened.push_back(file);
                  return opens;
              };
          }) {
        h.frame();
        h.settle();
    }
    // Declared before `h` on purpose: members are built in this order and destroyed in reverse, so
    // the list exists before the harness can call the opener and outlives the game that holds the
    // callback.
    std::vector<fs::path> opened;
    EngineHarness h;
};

TEST(EngineRecords, PagesTurnByKeysWheelAndButtonsWithinTheirEnds) {
    RecordsGame g;
    EngineHarness& h = g.h;
    open_records_through_area(h);
    h.frame();
    const int last = h.game->records_model()->page_count() - 1;
    ASSERT_GE(last, 1) << "the weeks, then the facts";
    const RecordsLayout l = records_layout_for(h.game->renderer());
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
        int focus;
    };
    // The focus column holds button indexes: 0 is 이전 쪽 and `next` is 다음 쪽.
    const int next = static_cast<int>(RecordsButton::Next);
    // One continuous walk, not separate cases: each step starts from the page and focus the one
    // before it left, so adding, removing or moving a row changes what the later rows must expect.
    // For instance, Up gives last - 1 only because the steps before it stayed on the last page.
    // The closing Down starts on page 1 and expects min(2, last), which is still 1 when there are
    // just two pages.
    const Step steps[] = {
        {"PgDn", [&] { h.key(SDLK_PAGEDOWN); }, 1, next},
        {"End", [&] { h.key(SDLK_END); }, last, next},
        {"PgDn at the end", [&] { h.key(SDLK_PAGEDOWN); }, last, next},
        {"Return on 다음 쪽 at the end", [&] { h.key(SDLK_RETURN); }, last, next},
        {"Up", [&] { h.key(SDLK_UP); }, last - 1, next},
        {"Home", [&] { h.key(SDLK_HOME); }, 0, next},
        {"PgUp at the start", [&] { h.key(SDLK_PAGEUP); }, 0, next},
        {"wheel down", [&] { h.wheel(-1); }, 1, next},
        {"wheel up", [&] { h.wheel(1); }, 0, next},
        {"Return on 다음 쪽", [&] { h.key(SDLK_RETURN); }, 1, next},
        {"Left to 이전 쪽", [&] { h.key(SDLK_LEFT); }, 1, 0},
        {"Left at the first button", [&] { h.key(SDLK_LEFT); }, 1, 0},
        {"Space on 이전 쪽", [&] { h.key(SDLK_SPACE); }, 0, 0},
        {"click 이전 쪽 on the first page", [&] { h.click(l.buttons[0]); }, 0, 0},
        {"click 다음 쪽", [&] { h.click(l.buttons[1]); }, 1, next},
        {"Down", [&] { h.key(SDLK_DOWN); }, std::min(2, last), next},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        h.settle();
        s.act();
        h.frame();
        EXPECT_EQ(view(h)->page(), s.page);
        EXPECT_EQ(view(h)->focus(), s.focus);
        EXPECT_NE(view(h), nullptr);
    }
    // The facts in pages, in order, the grandson's with its change line.
    EXPECT_EQ(h.game->records_model()->fact_pages.at(0).first, 0);
    EXPECT_EQ(h.game->records_model()->fact_pages.back().second, 3);
    EXPECT_FALSE(h.game->records_model()->facts.at(0).change.empty());
    EXPECT_TRUE(h.game->records_model()->facts.at(1).change.empty());
}

TEST(EngineRecords, TheFamilysSheetComesFirstAndKeepsWithinItsPageOnEveryWindow) {
    // The smallest window the game allows and a large one; the sheet's height is checked against
    // the room each of them leaves.
    for (const auto& [w, hgt] : {std::pair{MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT}, {1440, 900}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        EngineHarness h(w, hgt);
        // The harness has already started a game by now, so the family's history is written to its
        // file first and the restart then brings up a game that can read it.
        scenes::SceneDriver::write_family_history(h.family_file());
        h.restart();
        h.frame();
        h.settle();
        open_records_through_area(h);
        h.frame();
        const RecordsModel* model = h.game->records_model();
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->facts.empty());
        const RecordsFact& sheet = model->facts.front();
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with these words.
        EXPECT_EQ(sheet.question.rfind("큰딸이", 0), 0u) << sheet.question;
        ASSERT_GE(sheet.parts.size(), 2u);
        EXPECT_EQ(sheet.parts.front().rfind("익혔습니다 (", 0), 0u) << sheet.parts.front();
        const RecordsLayout l = records_layout_for(h.game->renderer());
        const UIRenderer& ui = h.game->renderer();
        // Under the page's heading, above its status line and buttons.
        EXPECT_LE(sheet.height, l.bottom - l.top - (ui.medium_line + 12));
        // The family's sheet must do without the word 문항 in every one of its lines.
        for (const std::string& line : sheet.parts) {
            EXPECT_EQ(line.find("문항"), std::string::npos) << line;
        }
    }
}

TEST(EngineRecords, TheReportIsWrittenAndHandedToTheOpenerWithItsPath) {
    TempDir elsewhere;
    // A report folder that cannot be made: a file stands where it would be.
    write_file(elsewhere.path() / "taken", "x");
    struct Case {
        const char* what;
        bool opens;
        std::optional<fs::path> report_dir;
        bool written;
        const char* status_key;
    };
    // The three ways a report can end: written and opened, written but refused by the opener, and
    // not written at all. In the last, the folder would have to lie beneath the plain file
    // `taken`, so creating it fails and the opener must not be called.
    const Case cases[] = {
        {"opened", true, std::nullopt, true, "records_report_opened"},
        {"not opened", false, std::nullopt, true, "records_report_not_opened"},
        {"not written", true, elsewhere.path() / "taken" / "reports", false,
         "records_report_not_written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordsGame g(c.opens, c.report_dir);
        EngineHarness& h = g.h;
        open_records_through_area(h);
        h.frame();
        h.settle();
        // P, then the button: the same report.
        h.key(SDLK_p);
        h.frame();
        const fs::path file = h.game->records_report_file();
        const fs::path expected = c.report_dir ? *c.report_dir / RECORDS_REPORT_FILE
                                               : h.player_dir() / RECORDS_REPORT_FILE;
        EXPECT_EQ(file, expected);
        EXPECT_EQ(fs::exists(file), c.written);
        if (c.written) {
            ASSERT_EQ(g.opened.size(), 1U);
            EXPECT_EQ(g.opened[0], file);
            const std::string page = read_file(file);
            EXPECT_NE(page.find(FIXTURE_FAMILY), std::string::npos);
            EXPECT_NE(page.find("2026년 9월 27일부터 2026년 12월 19일까지"), std::string::npos);
        } else {
            EXPECT_TRUE(g.opened.empty()) << "nothing to open";
        }
        const LanguageManager lang;
        // The message names the file when there is one, and otherwise the folder that could not be
        // used: for the last case that is taken/reports, without the report's file name.
        const fs::path named = c.written ? file : file.parent_path();
        EXPECT_EQ(view(h)->status(),
                  fill_text(lang.get_text(c.status_key), {{"path", named.string()}}));
        h.click(records_layout_for(h.game->renderer())
                    .buttons[static_cast<size_t>(RecordsButton::Report)]);
        h.frame();
        // One call from the key and one from the button, so a second request writes and opens the
        // report again; a failed write still reaches the opener neither time.
        EXPECT_EQ(g.opened.size(), c.written ? 2U : 0U);
        EXPECT_NE(view(h), nullptr) << "the view stays";
    }
}

TEST(EngineRecords, TheFiguresFollowEachAnswerAsItIsStored) {
    RecordsGame g;
    EngineHarness& h = g.h;
    // The kept summary lies in the same folder as the answers file it sums up.
    const fs::path kept = h.log_file().parent_path() / answer_summary_file_name(KEY);
    h.start_and_pass_study();
    int answered = 0;
    for (int i = 0; i < 4; ++i) {
        h.answer(true);
        ++answered;
        // Kept before the view is ever opened.
        const std::string out = run_python(R"(
import json, sys
print(json.load(open(sys.argv[1], encoding='utf-8'))['answers'])
)",
                                           {kept.string()});
        // The fixture history holds 67 answers, so the four rounds must read 68, 69, 70 and 71.
        // Checking inside the loop shows that the summary is stored after each answer and not just
        // when the session ends; the newline is the one Python's print adds.
        EXPECT_EQ(out, std::to_string(67 + answered) + "\n");
    }
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    open_records_through_area(h);
    h.frame();
    ASSERT_NE(h.game->records_model(), nullptr);
    // The week that ends today holds the new session too.
    EXPECT_EQ(h.game->records_model()->weeks.size(), 12U);
    // What was kept equals a full read of the file the game wrote.
    AnswerSummaryStore fresh(h.log_file().parent_path() / answers_file_name(KEY),
                             h.log_file().parent_path() / "full.json");
    // `fresh` has no summary at full.json to start from and must read the whole answers file,
    // while `again` starts from what the game kept. Equal results show that counting answer by
    // answer does not drift from a full count, and zero bytes read shows that the kept summary
    // already covered the file to its end.
    AnswerSummaryStore again(h.log_file().parent_path() / answers_file_name(KEY), kept);
    EXPECT_EQ(again.refresh(), fresh.refresh());
    EXPECT_EQ(again.last_refresh().bytes_read, 0U) << "nothing was left to read";
    EXPECT_EQ(fresh.summary().answers, 67 + answered);
}

TEST(EngineRecords, AnswerRowsLeftWaitingGoInAtStartUp) {
    TempDir dir;
    // Filled in by the options callback, because the log folder's path is first known there.
    fs::path answers;
    const std::vector<std::string> rows = fixture_rows();
    EngineHarness h([&](EngineOptions& o) {
        answers = *o.log_dir / answers_file_name(KEY);
        // Rows a run before could not store, waiting in the per-user folder.
        PendingRows pending(*o.log_fallback_dir / (KEY + "_answers_pending.csv"));
        // A failed ASSERT leaves only this lambda, not the test, so the row count is checked again
        // once the harness is up.
        ASSERT_TRUE(pending.add(rows[0]));
        ASSERT_TRUE(pending.add(rows[1]));
    });
    // A second object on the same file, reached from the log file's path. It removes nothing
    // itself, so its rows becoming empty later shows that it follows what the game's recovery did
    // to the file.
    const PendingRows pending(h.log_file().parent_path().parent_path() / "fallback" /
                              (KEY + "_answers_pending.csv"));
    ASSERT_EQ(pending.rows().size(), 2U);
    EXPECT_FALSE(fs::exists(answers)) << "nothing happens before the start-up's recovery";
    // As main() does once the game is up, before the first frame.
    h.game->recover_sessions();
    // The comparison is exact: the answers file did not exist, so recovery has to write the column
    // header first and then the two rows, once each and in the order they were added.
    EXPECT_EQ(read_file(answers), csv_row(ANSWER_COLUMNS) + rows[0] + rows[1]);
    EXPECT_TRUE(pending.rows().empty());
    EXPECT_FALSE(fs::exists(pending.file()));
}

TEST(EngineRecords, TheMenuHasNoWayToTheRecordsButTheCaregiversArea) {
    struct Case {
        const char* name;
        bool records_view;
        // Whether the area's row opens them.
        bool opened;
    };
    const Case cases[] = {
        {"natively", true, true},
        {"the browser build", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsGame g;
        EngineHarness& h = g.h;
        // The restart gives the game this case's `records_view`, which the RecordsGame constructor
        // leaves unset.
        h.restart([&](EngineOptions& o) {
            o.records_today = FIXTURE_TODAY;
            o.records_view = c.records_view;
            o.open_report = [](const fs::path&) { return false; };
        });
        h.frame();
        h.settle();
        h.key(SDLK_r);
        h.frame();
        EXPECT_EQ(view(h), nullptr) << "R on the menu";
        EXPECT_EQ(h.game->run_state().state, GameState::MENU);
        // Nor a press where the menu's records button stood.
        h.click(SCREEN_WIDTH - 30, SCREEN_HEIGHT - 30);
        h.frame();
        EXPECT_EQ(view(h), nullptr) << "a press in the corner";
        // Starts over on a fresh menu, so that nothing the key or the corner press did can affect
        // the way through the area.
        h.restart([&](EngineOptions& o) {
            o.records_today = FIXTURE_TODAY;
            o.records_view = c.records_view;
            o.open_report = [](const fs::path&) { return false; };
        });
        h.frame();
        open_records_through_area(h);
        h.frame();
        // With `records_view` off, the same walk through the area must end without the view on
        // top.
        EXPECT_EQ(view(h) != nullptr, c.opened) << "the area's row";
    }
}

}  // namespace
}  // namespace hwirodam::test
