// The browser session bridge, natively: a checkpoint of a running session
// turns into exactly the row the logger itself writes for that session ended
// at the checkpoint's time, text that is no checkpoint into nothing, and
// stopping a session through the bridge writes the game's own one row.
#include "browser/web_session.h"
#include "engine_harness.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// A wall-clock reading on 18 December 2025, the day these sessions are played. timegm takes the
// fields as UTC, so the result does not depend on the machine's time zone, and at(7, 5, 9) shows
// as 07:05:09 in a checkpoint. tm counts years from 1900 and months from zero, so 11 is December.
// The microseconds are added at the end because tm holds nothing finer than a second.
LocalTime at(int hour, int minute, int second, long long micros = 0) {
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 18;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&tm)) + microseconds(micros);
}

// A logger whose clock reads `start` first and `end` after that.
std::unique_ptr<SessionLogger> logger_between(const std::string& game, const fs::path& dir,
                                              LocalTime start, LocalTime end) {
    // The readings and the position sit behind shared pointers because the clock outlives this
    // function, and copies of it must still move one common position on. The index is taken before
    // the increment and capped at 1, so successive calls read start, end, end and so on.
    auto readings = std::make_shared<std::vector<LocalTime>>(std::vector<LocalTime>{start, end});
    auto next = std::make_shared<size_t>(0);
    return std::make_unique<SessionLogger>(
        game, dir, [readings, next] { return (*readings)[std::min<size_t>((*next)++, 1)]; }, dir);
}

// One session to be logged both ways. It holds no expected row, because the logger's own file
// supplies that.
struct RowCase {
    const char* name;
    std::string game;
    std::string language;
    LocalTime start;
    LocalTime end;
    std::vector<std::pair<std::string, long long>> metrics;
};

// Plays each session twice: one logger finishes it and its file gives the expected row, while a
// second one keeps running and gives only a checkpoint. stopped_row has to rebuild the same bytes
// from that text, so a change to the logger's row must reach the bridge as well or this test
// fails.
TEST(StoppedRow, IsTheLoggersOwnRowForTheCheckpointedSession) {
    // The times aim at the duration column: 14:20:03 to 14:26:41 is 398 s, 0.05 s to 59.95 s is
    // 59.9 s, and the stepped-back clock ends 3619.5 s before it started. The odd language mixes a
    // quote, a comma, a percent sign and a line break, which matter both to CSV quoting and to a
    // checkpoint made of lines. Its score is the largest signed 64-bit value.
    const std::vector<RowCase> cases = {
        {"14 answers over 398 s",
         GAME,
         "ko",
         at(14, 20, 3),
         at(14, 26, 41),
         {{"correct_actions", 12}, {"wrong_actions", 2}, {"score", 12}}},
        {"59.9 s is 59", GAME, "ko", at(9, 0, 0, 50'000), at(9, 0, 59, 950'000), {{"score", 1}}},
        {"within its first second", GAME, "ko", at(9, 0, 0, 999'999), at(9, 0, 0, 999'999), {}},
        {"fractions dropped, not rounded",
         GAME,
         "ko",
         at(23, 59, 59, 999'999),
         at(23, 59, 59, 999'999) + std::chrono::seconds(2),
         {{"wrong_actions", 1}}},
        {"clock stepped back",
         GAME,
         "ko",
         at(3, 0, 30),
         at(2, 0, 10, 500'000),
         {{"correct_actions", 5}}},
        {"counters outside the six never reach the file",
         GAME,
         "ko",
         at(10, 0, 0),
         at(10, 5, 0),
         {{"bonus points", 9}, {"correct_actions", 3}, {"levels_cleared", -2}}},
        {"language that needs quotes, blanks and escapes",
         GAME,
         "k\"o, 100%\r\nx y",
         at(10, 0, 0),
         at(10, 0, 1),
         {{"score", 9'223'372'036'854'775'807LL}}},
        {"another game key", "other_game", "en", at(8, 0, 0), at(8, 1, 0), {{"hints_used", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir oracle_dir;
        // start takes the clock's first reading and finish its second, so this session ends at
        // exactly c.end.
        auto oracle = logger_between(c.game, oracle_dir.path(), c.start, c.end);
        oracle->start(c.language);
        for (const auto& [key, value] : c.metrics) {
            oracle->set_metric(key, value);
        }
        oracle->finish("stopped");
        const std::string header = csv_row(SESSION_COLUMNS);
        const std::string file = read_file(oracle->log_path());
        // The folder is new, so the file is the header and one row. The prefix is asserted before
        // it is cut off, because the rest counts as the expected row only if the header really
        // stands in front of it.
        ASSERT_EQ(file.substr(0, header.size()), header);
        const std::string expected = file.substr(header.size());

        // The running session, read at the end time: what the page keeps.
        TempDir live_dir;
        // This clock reads the start on every call. The end can reach the row only through the
        // time handed to session_checkpoint, so a bridge that asked the logger's clock instead
        // would fail wherever the two times differ.
        auto live = logger_between(c.game, live_dir.path(), c.start, c.start);
        live->start(c.language);
        for (const auto& [key, value] : c.metrics) {
            live->set_metric(key, value);
        }
        const std::string checkpoint = session_checkpoint(*live, c.end);
        ASSERT_FALSE(checkpoint.empty());

        // stopped_row gives an optional, and an empty one equals no string, so a refused
        // checkpoint fails here too.
        EXPECT_EQ(stopped_row(checkpoint), expected);
        // The line breaks on both sides pin a whole line, so an id that is merely the beginning of
        // a longer one does not match.
        EXPECT_NE(checkpoint.find("\nsession " + live->session_id + "\n"), std::string::npos)
            << "the page keeps the session under the game's id";
        EXPECT_FALSE(fs::exists(live->log_path())) << "reading a checkpoint writes no log";
    }
}

// Asks the same logger before start, while running and after finish. Empty text is the sign for no
// session, so the page needs no separate flag to know whether there is anything to keep.
TEST(SessionCheckpoint, EmptyWhileNoSessionRuns) {
    TempDir dir;
    auto logger = logger_between(GAME, dir.path(), at(10, 0, 0), at(10, 1, 0));
    EXPECT_EQ(session_checkpoint(*logger, at(10, 0, 5)), "");
    logger->start();
    EXPECT_NE(session_checkpoint(*logger, at(10, 0, 5)), "");
    logger->finish("stopped");
    EXPECT_EQ(session_checkpoint(*logger, at(10, 0, 5)), "");
}

// The start carries 600 ms, and the text must still say 07:05:09, not 07:05:10: the fraction is
// cut off, not rounded.
TEST(SessionCheckpoint, CarriesTheStartAsTheRowWillShowIt) {
    TempDir dir;
    auto logger = logger_between(GAME, dir.path(), at(7, 5, 9, 600'000), at(7, 6, 0));
    logger->start();
    const std::string text = session_checkpoint(*logger, at(7, 6, 0));
    EXPECT_NE(text.find("\nstarted 2025-12-18T07:05:09\n"), std::string::npos) << text;
}

// Each broken text but the empty one is made from a good checkpoint by one change, so a refusal
// can be put down to that change alone. The good text is asserted first; without that, a parser
// refusing everything would pass.
TEST(StoppedRow, NothingForTextThatIsNoCheckpoint) {
    TempDir dir;
    auto logger = logger_between(GAME, dir.path(), at(10, 0, 0), at(10, 1, 0));
    logger->start();
    logger->set_metric("correct_actions", 2);
    const std::string good = session_checkpoint(*logger, at(10, 1, 0));
    ASSERT_TRUE(stopped_row(good));

    // Works on a copy of the good text and changes the first match. A search text that is not
    // found is reported by itself, so a renamed field in the format shows up as such and not as a
    // puzzling parser failure. The local at hides the time helper inside this lambda.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Fields are taken away by removing the line or by renaming its key. The bad escape leaves a
    // percent sign with one digit before the line ends, and the last text stops after "at_", in
    // the middle of a key. The two folder cases matter because the game key is part of the log's
    // file name.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"another format", replace("hwirodam-session 1", "hwirodam-session 2")},
        {"no game", replace("game " + GAME + "\n", "")},
        {"no start", replace("started_us ", "begun_us ")},
        {"no end", replace("at_us ", "then_us ")},
        {"start not a number", replace("started_us ", "started_us x")},
        {"counter not a number", replace("correct_actions 2", "correct_actions two")},
        {"counter without a value", replace("correct_actions 2", "correct_actions")},
        {"bad escape", replace("language ko", "language k%4")},
        {"game key naming a file elsewhere", replace("game " + GAME, "game ../" + GAME)},
        {"game key that is a folder", replace("game " + GAME, "game ..")},
        {"cut off in a line", good.substr(0, good.find("at_us") + 3)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stopped_row(text), std::nullopt);
    }
    // The session is still running here, so neither taking the checkpoint nor reading the broken
    // texts may have made a log.
    EXPECT_FALSE(fs::exists(dir.path() / (GAME + "_sessions.csv")));
}

// Stopping through the bridge: the logger's one "stopped" row, the menu on
// screen, and nothing more from a second call.
TEST(StopSession, WritesTheGamesOwnRowOnceAndShowsTheMenu) {
    // A right of -1 marks the study screen, where a session runs but no trial has been reached.
    // whole_level answers every trial rightly and ignores the two counts.
    struct Case {
        const char* name;
        int right;
        int wrong;
        bool whole_level;
    };
    const std::vector<Case> cases = {
        {"at the menu, no session", 0, 0, false},
        {"on the study screen", -1, 0, false},
        {"mid-level after three answers", 2, 1, false},
        {"on the level-complete screen", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        // Covers the cases that must get past the study screen. The menu case has zeros
        // throughout, so it presses nothing and leaves the game without a session.
        const bool session = c.right >= 0 && (c.right > 0 || c.wrong > 0 || c.whole_level);
        const bool on_study = c.right < 0;
        int trials = 0;
        if (on_study) {
            h.key(SDLK_RETURN);
            h.frame();
        } else if (session) {
            h.start_and_pass_study();
            if (c.whole_level) {
                trials = static_cast<int>(h.game->levels()->trials.size());
                h.play_level(true);
                ASSERT_EQ(h.game->run_state().state, GameState::LEVEL_COMPLETE);
            } else {
                for (int i = 0; i < c.right; ++i) h.answer(true);
                for (int i = 0; i < c.wrong; ++i) h.answer(false);
            }
        }
        // The study screen counts as a running session although nothing was answered: stopping
        // there must return true and write a row of zeros.
        const bool running = session || on_study;
        EXPECT_EQ(stop_session(*h.game), running);
        EXPECT_EQ(h.game->run_state().state, GameState::MENU);
        EXPECT_FALSE(stop_session(*h.game)) << "the second call finds no session";
        h.frame();
        h.settle();  // the menu is a new screen: presses count after the guard

        const auto rows = h.rows();
        if (!running) {
            EXPECT_TRUE(rows.empty());
            // Without a session there is no row to compare, and the second game below expects to
            // add to an existing one.
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        // Turns the case into the row's counts: the study marker -1 becomes 0, a whole level gives
        // all its trials as right and none as wrong, and 2 right with 1 wrong stays as it is. The
        // score is expected to equal the right answers.
        const int right = c.whole_level ? trials : std::max(c.right, 0);
        const int wrong = c.whole_level ? 0 : c.wrong;
        EXPECT_EQ(rows[0][COL_STATUS], "stopped");
        EXPECT_EQ(rows[0][COL_CORRECT], std::to_string(right));
        EXPECT_EQ(rows[0][COL_WRONG], std::to_string(wrong));
        EXPECT_EQ(rows[0][COL_SCORE], std::to_string(right));

        // The next game is a session of its own.
        h.start_and_pass_study();
        // One right answer, then Escape ends the session from the game's side. The second row must
        // say 1; after the case with two right answers, counters carried over would make it 3.
        h.answer(true);
        h.key(SDLK_ESCAPE);
        h.frame();
        ASSERT_EQ(h.rows().size(), 2u);
        EXPECT_EQ(h.rows()[1][COL_CORRECT], "1");
    }
}

// Hands settings and a resume point over as the JSON text of the player files and reads them back
// from the game. The two treat bad text differently: settings that cannot be read leave the chosen
// ones in force, while a resume point that cannot be read leaves no point at all.
TEST(PageStore, SettingsAndTheResumePointCrossAsTheFilesHoldThem) {
    EngineHarness h;
    const PlayerSettings chosen{FeedbackPace::Slow, true, false};
    EXPECT_TRUE(apply_page_settings(*h.game, player_settings_json(chosen)));
    EXPECT_EQ(h.game->player_settings(), chosen);
    // Nothing the page hands over that is no record changes them.
    for (const char* text : {"", "{", "{\"version\": 7}", "[1]"}) {
        EXPECT_FALSE(apply_page_settings(*h.game, text));
        EXPECT_EQ(h.game->player_settings(), chosen);
    }
    EXPECT_FALSE(std::filesystem::exists(h.player_dir() / PLAYER_SETTINGS_FILE))
        << "the page's store keeps them";

    EXPECT_EQ(page_resume_point(*h.game), "");
    // Level numbers count from zero, as a new run begins at 0, so the point 2 means the third
    // level and "continue" must open exactly that one.
    apply_page_resume_point(*h.game, resume_point_json(ResumePoint{2}));
    EXPECT_EQ(h.game->resume_level(), 2);
    EXPECT_EQ(page_resume_point(*h.game), resume_point_json(ResumePoint{2}));
    // The page's "continue" goes on there, in a session of its own.
    h.frame();
    h.settle();
    EXPECT_TRUE(h.game->page_action("continue"));
    EXPECT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->levels()->current_level, 2);
    EXPECT_FALSE(h.game->page_action("continue")) << "only the menu goes on";
    // Escape leads back to the menu, and settle waits out the press guard before the last step.
    h.key(SDLK_ESCAPE);
    h.frame();
    h.settle();
    apply_page_resume_point(*h.game, "not a point");
    EXPECT_EQ(page_resume_point(*h.game), "");
}

TEST(PageStore, WhereThePageDrawsTheMenuTheGameOpensNoSettingsScreenOfItsOwn) {
    EngineHarness h(PlayerFolder{std::nullopt, resume_point_json(ResumePoint{1}), true});
    h.frame();
    h.settle();
    EXPECT_TRUE(h.game->menu_buttons().empty());
    h.key(SDLK_s);
    h.frame();
    EXPECT_EQ(h.game->top_screen<SettingsScreen>(), nullptr);
    // The page's start still starts a new run.
    EXPECT_TRUE(h.game->page_action("start"));
    EXPECT_EQ(h.game->levels()->current_level, 0);
}

// The page mirrors the game's focus ring on its own option buttons: the
// ring's option on a trial (moved by the arrow keys, kept through the
// feedback), and none where no options are shown.
TEST(KeyboardFocus, IsTheRingsOptionOnATrialAndNoneElsewhere) {
    EngineHarness h;
    EXPECT_EQ(keyboard_focus(*h.game), -1) << "the menu";
    h.key(SDLK_RETURN);
    h.frame();
    h.settle();
    EXPECT_EQ(keyboard_focus(*h.game), -1) << "the study screen";
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    ASSERT_EQ(h.game->run_state().option_rects.size(), 4U);
    struct Step {
        SDL_Keycode key;
        int focus;
    };
    // Each step gives the index expected after its key: down to 1, down to 2, up to 1. The loop
    // compares with the game's state and with this number, so a ring that stood still in both
    // places would be noticed.
    const std::vector<Step> steps = {{SDLK_DOWN, 1}, {SDLK_DOWN, 2}, {SDLK_UP, 1}};
    EXPECT_EQ(keyboard_focus(*h.game), h.game->run_state().keyboard_focus_index)
        << "the first trial";
    for (const auto& step : steps) {
        h.key(step.key);
        h.frame();
        EXPECT_EQ(keyboard_focus(*h.game), h.game->run_state().keyboard_focus_index);
        EXPECT_EQ(keyboard_focus(*h.game), step.focus);
    }
    // Return answers with the option the ring is on, which is 1 after the last step, and that
    // index has to stay while the feedback shows.
    h.key(SDLK_RETURN);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::FEEDBACK);
    EXPECT_EQ(keyboard_focus(*h.game), 1) << "the answer's option through the feedback";
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(keyboard_focus(*h.game), -1) << "back on the menu";
}

}  // namespace
}  // namespace hwirodam::test

namespace hwirodam::test {
namespace {

// What the page learns beyond the payload, read back by Python's json module:
// the game's own press guard and board top, not copies kept in the page.
TEST(PageFacts, AreTheGamesOwnNumbersAsJson) {
    TempDir dir;
    write_file(dir.path() / "facts.json", page_facts());
    const std::string out = run_python(
        "import json, sys\n"
        "f = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "o = f['optionBlock']\n"
        "c = f['canvas']\n"
        "print(sorted(f), f['pressGuardFrames'], f['framesPerSecond'], f['boardTop'],\n"
        "      sorted(o), o['paddingX'], repr(o['lineHeight']), c['width'], c['height'],\n"
        "      f['settingsVersion'])\n",
        {(dir.path() / "facts.json").string()});
    EXPECT_EQ(out,
              "['boardTop', 'canvas', 'framesPerSecond', 'optionBlock', 'pressGuardFrames', "
              "'settings', 'settingsVersion'] " +
                  std::to_string(PRESS_GUARD_FRAMES) + " " + std::to_string(FPS) + " " +
                  std::to_string(play_layout_values::BOARD_TOP) + " ['lineHeight', 'paddingX'] " +
                  std::to_string(play_layout_values::OPTION_LABEL_PADDING_X) + " 1.15 " +
                  std::to_string(SCREEN_WIDTH) + " " + std::to_string(SCREEN_HEIGHT) + " " +
                  std::to_string(PLAYER_SETTINGS_VERSION) + "\n");
}

// What the page reads before the game has loaded, read back by Python: the
// canvas, the top bar's place, and the names of the two files a game played
// and ended leaves in its log folder, the session file and the answers file.
TEST(PageFacts, TheStartFactsNameTheGamesCanvasBarAndFiles) {
    EngineHarness h;
    h.start_and_pass_study();
    h.answer(true);
    h.game->end_session();
    const fs::path folder = h.log_file().parent_path();
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".csv") {
            written.push_back(entry.path().filename().string());
        }
    }
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written.size(), 2U);

    TempDir dir;
    write_file(dir.path() / "facts.json", page_start_facts());
    const std::string out = run_python(
        "import json, sys\n"
        "f = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "c, b, l, v = f['canvas'], f['topBar'], f['log'], f['voice']\n"
        "print(sorted(f), c['width'], c['height'], b['left'], b['top'], b['width'])\n"
        "print(l['folder'] == sys.argv[2], sorted([l['sessions'], l['answers']]))\n"
        "print(v['seconds'], v['maxBytes'])\n",
        {(dir.path() / "facts.json").string(), session_log_dir().generic_string()});
    const Rect bar = top_bar_layout(2, 1, 0, 0, SCREEN_WIDTH).bar;
    EXPECT_EQ(out, "['canvas', 'log', 'topBar', 'voice'] " + std::to_string(SCREEN_WIDTH) + " " +
                       std::to_string(SCREEN_HEIGHT) + " " + std::to_string(bar.x) + " " +
                       std::to_string(bar.y) + " " + std::to_string(bar.w) + "\nTrue ['" +
                       written[0] + "', '" + written[1] + "']\n" +
                       std::to_string(VOICE_MAX_SECONDS) + " " +
                       std::to_string(MAX_KEPT_VOICE_BYTES) + "\n");
}

// The page's settings dialog and stored record come from this table: its
// defaults are the record the game writes without settings, each choice's
// values are the names the game reads, and its labels are the catalogue's.
TEST(PageFacts, TheSettingsTableIsTheGamesOwnRecord) {
    TempDir dir;
    write_file(dir.path() / "facts.json", page_facts());
    write_file(dir.path() / "defaults.json", player_settings_json(PlayerSettings{}));
    const std::string out = run_python(
        "import json, sys\n"
        "f = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "d = json.load(open(sys.argv[2], encoding='utf-8'))\n"
        "assert d.pop('version') == f['settingsVersion']\n"
        // The page reads aloud by a switch of its own, beside the browser's voices.
        "assert d.pop('read_aloud') is False\n"
        "print({r['name']: r['default'] for r in f['settings']} == d)\n"
        "for r in f['settings']:\n"
        "    vs = [v['value'] + '=' + v['label'] for v in r.get('values', [])]\n"
        "    print(r['name'], r['whose'], r['kind'], r['label'], r['group'], ' '.join(vs))\n",
        {(dir.path() / "facts.json").string(), (dir.path() / "defaults.json").string()});
    EXPECT_EQ(out,
              "True\n"
              "feedback caregiver choice 알림을 보여 주는 시간 알림을 보여 주는 시간 brief=잠깐 "
              "slow=천천히 until_pressed=누를 때까지\n"
              "show_answer_after_miss caregiver flag 틀리면 정답 보여 주기 틀렸을 때 \n"
              "ask_again_after_miss caregiver flag 틀리면 다시 묻기 틀렸을 때 \n");
    // Every value the table offers is one the game reads back.
    for (const SettingRow& row : setting_rows()) {
        for (int i = 0; i < static_cast<int>(row.values.size()); ++i) {
            PlayerSettings chosen;
            row.field.set(chosen, i);
            const std::optional<PlayerSettings> read =
                parse_player_settings(player_settings_json(chosen));
            ASSERT_TRUE(read.has_value()) << row.name;
            EXPECT_EQ(setting_value(row, *read), i) << row.name;
        }
    }
}

// The page tells the options from the other texts by the style the game
// names: on every screen with text blocks, exactly the option labels carry it.
TEST(PageFacts, OnlyOptionLabelsCarryTheOptionStyle) {
    for (const bool study : {true, false}) {
        SCOPED_TRACE(study ? "study screen" : "trial");
        EngineHarness h(1440, 900, true);
        if (study) {
            h.key(SDLK_RETURN);
        } else {
            h.start_and_pass_study();
        }
        h.frame();
        const auto blocks = h.game->_build_web_content_blocks();
        ASSERT_FALSE(blocks.empty());
        size_t options = 0;
        for (const WebContentBlock& b : blocks) {
            // find gives a null pointer for a style the block lacks, so both are asserted before
            // they are read. A block counts as styled only when padding and line height both
            // match.
            const StyleValue* px = b.find("paddingX");
            const StyleValue* lh = b.find("lineHeight");
            ASSERT_TRUE(px != nullptr && lh != nullptr) << b.text;
            const bool styled = px->i == play_layout_values::OPTION_LABEL_PADDING_X &&
                                lh->f == play_layout_values::OPTION_LABEL_LINE_HEIGHT;
            const Rect rect{b.x, b.y, b.w, b.h};
            const auto& rects = h.game->run_state().option_rects;
            // A block is an option when its rectangle equals one of the game's option rectangles.
            // The comparison below works both ways: an option without the style fails, and so does
            // another text that carries it.
            const bool option =
                !study && std::find(rects.begin(), rects.end(), rect) != rects.end();
            EXPECT_EQ(styled, option) << b.text;
            options += option ? 1 : 0;
        }
        // On a trial the loop alone would pass if no option had a block, so the count asks for as
        // many option blocks as there are option rectangles.
        EXPECT_EQ(options, study ? 0u : h.game->run_state().option_rects.size());
    }
}

// The fuller font the page fetches for a family fact: taken only when it is
// a font that draws the game's title, written over the game's font file, and
// the next frame is drawn anew with it; anything else leaves file and frame.
TEST(FullerFont, IsTakenOnlyWhenItDrawsTheGamesTitle) {
    const std::string font = read_file(korean_font_path());
    ASSERT_GT(font.size(), 10000u);
    struct Case {
        const char* name;
        std::string bytes;
        bool target_is_folder;
        bool taken;
    };
    const Case cases[] = {
        {"the fuller font", font, false, true},
        {"nothing", "", false, false},
        {"cut short in the download", font.substr(0, 4096), false, false},
        {"a page of text", "<html>not found</html>", false, false},
        {"the font, but the file is a folder", font, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        TempDir dir;
        const std::filesystem::path file = dir.path() / "malgun.ttf";
        if (c.target_is_folder) {
            std::filesystem::create_directories(file);
        } else {
            write_file(file, "the packed subset");
        }
        h.settle();
        h.frame();
        const long long presented = h.game->frames_presented();
        h.frame();
        ASSERT_EQ(h.game->frames_presented(), presented) << "the menu is still";

        EXPECT_EQ(use_fuller_font(h.game.get(), file, c.bytes), c.taken);
        h.frame();
        EXPECT_EQ(h.game->frames_presented(), presented + (c.taken ? 1 : 0));
        if (!c.target_is_folder) {
            EXPECT_EQ(read_file(file), c.taken ? font : std::string("the packed subset"));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(file));
        }
        // The game goes on with its own fonts, Korean as before.
        EXPECT_TRUE(draws_korean(h.game->renderer().font_medium));
    }
}

}  // namespace
}  // namespace hwirodam::test
