// What appending a session row leaves at the log's path, for every kind of
// thing a person or another program may have left there: the exact bytes,
// where the row waits when the log does not take it, and that it reaches the
// log, in order, once the obstacle is gone. The same table runs on Linux and
// under Wine; a case the system cannot make is skipped and named.
#include "pending_rows.h"
#include "session_log_files.h"
#include "shared_session_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::GAME;
using test::HEADER;
using test::LOG_NAME;
using test::read_file;
using test::TempDir;
using test::write_file;

// A row an earlier session left, without its line end as a spreadsheet
// program may save it.
const std::string OLD_ROW =
    "velnor_33_spaced_retrieval,completed,2024-05-16T10:00:00,2024-05-16T10:30:00,1800,ko,0,200,"
    "40,0,0,200";
// The numbers follow from play_first: 14:20:03 to 14:26:41 is 398 seconds, and its 14 answers give
// 12 correct, 2 wrong and a score of 12. Change one and the other must follow.
const std::string ROW_1 =
    "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:26:41,398,ko,0,12,2,0,0,"
    "12\r\n";
// One second, one wrong action and no score. The same logger plays both sessions, so this row also
// shows that the counts of ROW_1 do not carry over.
const std::string ROW_2 =
    "velnor_33_spaced_retrieval,completed,2024-05-17T15:00:00,2024-05-17T15:00:01,1,ko,0,0,1,0,0,"
    "0\r\n";
const std::string OTHER_TABLE = "name,score\r\nkim,3\r\n";

LocalTime at(int hour, int minute, int second) {
    using namespace std::chrono;
    // The day is the one written in ROW_1 and ROW_2; the year comes first, so 5 is the month and
    // 17 the day.
    return sys_days(year(2024) / 5 / 17) + hours(hour) + minutes(minute) + seconds(second);
}

// The sessions of ROW_1 and ROW_2.
void play_first(SessionLogger& logger, LocalTime& now) {
    // The logger reads this variable through its clock callback, so the time must be set before
    // start() and again before finish().
    now = at(14, 20, 3);
    logger.start();
    for (int i = 0; i < 14; ++i) {
        logger.increment(i < 12 ? "correct_actions" : "wrong_actions");
        // The score climbs from 1 to 12 and stays there for the last two passes, which are the
        // wrong answers. The row holds 12, so a later value replaces the earlier one and is not
        // added to it.
        logger.set_metric("score", std::min(i + 1, 12));
    }
    now = at(14, 26, 41);
    logger.finish("stopped");
}

void play_second(SessionLogger& logger, LocalTime& now) {
    now = at(15, 0, 0);
    logger.start();
    logger.increment("wrong_actions");
    now = at(15, 0, 1);
    logger.finish("completed");
}

// One row of the table, filled by position, so the order of the fields matters. `check` may be
// null. `clear` is called without a test when `waits` is true, so such a case must supply it; an
// empty std::function would throw.
struct AppendCase {
    const char* name;
    // Puts the thing at `log`; false when this system cannot make it.
    std::function<bool(const fs::path& log, const fs::path& dir)> make;
    // Whether the first row waits instead of reaching the file.
    bool waits;
    // What must be at the path (and behind it) after the first session.
    std::function<void(const fs::path& log, const fs::path& dir)> check;
    // Takes the obstacle away; the log then holds `after`.
    std::function<void(const fs::path& log)> clear;
    std::string after;
};

// Looks at the entry itself without opening it, as opening a FIFO with no partner could block the
// test. An error in the lookup counts as no FIFO.
bool fifo_at(const fs::path& p) {
    std::error_code ec;
    return fs::is_fifo(fs::symlink_status(p, ec));
}

// Removes the link and not its target, and a folder only while it is empty. A path that is already
// gone is no error here.
void remove_entry(const fs::path& log) {
    std::error_code ec;
    fs::remove(log, ec);
    EXPECT_FALSE(ec) << ec.message();
}

// The expected strings are joined while this array is initialised, so the row constants they use
// must stay defined above it.
const AppendCase APPEND_CASES[] = {
    {"empty file: the first row without a header, and every row after it",
     [](const fs::path& log, const fs::path&) {
         // An existing empty file gets no header, whereas a path with nothing at it gets HEADER
         // first, as the cases that clear the path expect.
         write_file(log, "");
         return true;
     },
     false, [](const fs::path& log, const fs::path&) { EXPECT_EQ(read_file(log), ROW_1); }, nullptr,
     ROW_1 + ROW_2},
    {"a first row of ours where the header would be",
     [](const fs::path& log, const fs::path&) {
         write_file(log, OLD_ROW + "\r\n");
         return true;
     },
     false, nullptr, nullptr, OLD_ROW + "\r\n" + ROW_1 + ROW_2},
    {"a first row of another game's",
     [](const fs::path& log, const fs::path&) {
         // Swaps the leading game name and keeps the rest, so the row has the right shape and
         // differs in its first field alone.
         write_file(log, "other_game" + OLD_ROW.substr(GAME.size()) + "\r\n");
         return true;
     },
     true, nullptr, [](const fs::path& log) { fs::remove(log); }, HEADER + ROW_1 + ROW_2},
    {"last row without a line end: CR LF goes first",
     [](const fs::path& log, const fs::path&) {
         write_file(log, HEADER + OLD_ROW);
         return true;
     },
     false,
     [](const fs::path& log, const fs::path&) {
         EXPECT_EQ(read_file(log), HEADER + OLD_ROW + "\r\n" + ROW_1);
     },
     nullptr, HEADER + OLD_ROW + "\r\n" + ROW_1 + ROW_2},
    {"header saved with a byte-order mark and LF line ends",
     [](const fs::path& log, const fs::path&) {
         // The escape \xBF ends at the g, which is no hex digit; a header beginning with a to f
         // would be swallowed into it. The old LF line ends must stay as they are, while the new
         // rows bring CR LF.
         write_file(log,
                    "\xEF\xBB\xBFgame,status,started_at,ended_at,duration_seconds,language,"
                    "levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\n" +
                        OLD_ROW + "\n");
         return true;
     },
     false, nullptr, nullptr,
     "\xEF\xBB\xBFgame,status,started_at,ended_at,duration_seconds,language,levels_cleared,"
     "correct_actions,wrong_actions,hints_used,restarts,score\n" +
         OLD_ROW + "\n" + ROW_1 + ROW_2},
    {"symbolic link to another file",
     [](const fs::path& log, const fs::path& dir) {
         // The target lies outside the log folder, and its unchanged text proves that nothing was
         // written through the link.
         write_file(dir / "elsewhere.txt", "not a log\n");
         std::error_code ec;
         fs::create_symlink(dir / "elsewhere.txt", log, ec);
         return !ec;
     },
     true,
     [](const fs::path& log, const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(log));
         EXPECT_EQ(read_file(dir / "elsewhere.txt"), "not a log\n");
     },
     remove_entry, HEADER + ROW_1 + ROW_2},
    {"dangling symbolic link",
     [](const fs::path& log, const fs::path& dir) {
         std::error_code ec;
         fs::create_symlink(dir / "nowhere.csv", log, ec);
         return !ec;
     },
     true,
     [](const fs::path& log, const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(log));
         // Opening the link for appending could create its target, so the target's absence is
         // checked as well as the link's survival.
         EXPECT_FALSE(fs::exists(dir / "nowhere.csv"));
     },
     remove_entry, HEADER + ROW_1 + ROW_2},
    {"FIFO: refused without blocking",
     [](const fs::path& log, const fs::path&) { return test::make_fifo(log); }, true,
     [](const fs::path& log, const fs::path&) { EXPECT_TRUE(fifo_at(log)); }, remove_entry,
     HEADER + ROW_1 + ROW_2},
    {"folder", [](const fs::path& log, const fs::path&) { return fs::create_directory(log); }, true,
     [](const fs::path& log, const fs::path&) {
         EXPECT_TRUE(fs::is_directory(log));
         EXPECT_TRUE(fs::is_empty(log));
     },
     remove_entry, HEADER + ROW_1 + ROW_2},
    {"read-only file",
     [](const fs::path& log, const fs::path&) {
         write_file(log, HEADER + OLD_ROW + "\r\n");
         std::error_code ec;
         // Without an option, permissions() replaces the whole mode, which drops every write bit.
         fs::permissions(
             log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, ec);
         return !ec;
     },
     true,
     [](const fs::path& log, const fs::path&) {
         EXPECT_EQ(read_file(log), HEADER + OLD_ROW + "\r\n");
     },
     [](const fs::path& log) {
         // Adds to the mode, so the read bits stay and the old row is still there for both new
         // rows to follow.
         fs::permissions(log, fs::perms::owner_write, fs::perm_options::add);
     },
     HEADER + OLD_ROW + "\r\n" + ROW_1 + ROW_2},
    {"another program's table",
     [](const fs::path& log, const fs::path&) {
         write_file(log, OTHER_TABLE);
         return true;
     },
     true, [](const fs::path& log, const fs::path&) { EXPECT_EQ(read_file(log), OTHER_TABLE); },
     [](const fs::path& log) { fs::rename(log, log.parent_path() / "other.csv"); },
     HEADER + ROW_1 + ROW_2},
};

class SessionLogAppend : public ::testing::TestWithParam<AppendCase> {};

// Runs two sessions on one logger: the first meets the obstacle, the second comes after it is
// cleared. Both kinds of case end with the same checks, since `after` describes the log after the
// second session.
TEST_P(SessionLogAppend, LeavesTheBytesAndTheRowWaitsUntilTheLogTakesIt) {
    const AppendCase& c = GetParam();
    TempDir tmp;
    const fs::path dir = tmp.path() / "logs";
    // Deliberately not created here, so a waiting row can be found below only if the logger makes
    // the folder itself.
    const fs::path per_user = tmp.path() / "per_user";
    fs::create_directories(dir);
    const fs::path log = dir / LOG_NAME;
    // The second argument is the temporary root, not the log folder, so side files such as link
    // targets stay out of the logs.
    if (!c.make(log, tmp.path())) {
        GTEST_SKIP() << "this system cannot make: " << c.name;
    }
    // Declared before the logger, whose clock callback holds a reference to it.
    LocalTime now{};
    SessionLogger logger(
        GAME, dir, [&] { return now; }, per_user);
    const fs::path pending = per_user / (GAME + "_pending.csv");

    play_first(logger, now);
    if (c.check) {
        c.check(log, tmp.path());
    }
    // Even while the row waits, the notice must name the usual log and not the waiting place.
    EXPECT_EQ(logger.notice().log_file, log);
    EXPECT_FALSE(logger.notice().elsewhere);
    if (c.waits) {
        // The waiting file holds the bare row without a header, byte for byte as it will later
        // enter the log.
        EXPECT_EQ(read_file(pending), ROW_1);
        EXPECT_EQ(logger.notice().waiting_rows, 1u);
        EXPECT_FALSE(fs::exists(per_user / LOG_NAME)) << "the records are never split";
        c.clear(log);
    } else {
        EXPECT_FALSE(fs::exists(pending));
        EXPECT_EQ(logger.notice().waiting_rows, 0u);
    }

    // The next session's end takes the waiting row first.
    play_second(logger, now);
    // Compares the whole file, so a lost, doubled or swapped row fails: ROW_1 must stand before
    // ROW_2.
    EXPECT_EQ(read_file(log), c.after);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(logger.notice().waiting_rows, 0u);
}

// Test names allow no spaces or punctuation, so the index stands in for `name`. A case inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, SessionLogAppend, ::testing::ValuesIn(APPEND_CASES),
                         [](const ::testing::TestParamInfo<AppendCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// A disk with no room left: the file keeps its bytes, the row waits in the
// per-user folder (on another disk here).
TEST(SessionLogAppendFullDisk, FileKeepsItsBytesAndTheRowWaits) {
    TempDir tmp;
    const fs::path per_user = tmp.path() / "per_user";
    // One whole page, so the file has no slack of its own to take the row.
    std::string padded = OLD_ROW;
    // The zeros go in before the final 200, so the score keeps its value and the row its field
    // count. The 2 leaves room for the CR LF added below, which brings the total to 4096.
    padded.insert(padded.size() - 3, 4096 - HEADER.size() - OLD_ROW.size() - 2, '0');
    const std::string before = HEADER + padded + "\r\n";
    ASSERT_EQ(before.size(), 4096u);
    // The first callback lays down the file and the second plays a session against it. The log is
    // read inside the second, where the mount path is known, and its text comes back in `left`.
    const auto left = test::on_full_file_system(
        [&](const fs::path& mount) {
            write_file(mount / LOG_NAME, before);
            return std::string();
        },
        [&](const fs::path& mount) {
            LocalTime now{};
            SessionLogger logger(
                GAME, mount, [&] { return now; }, per_user);
            play_first(logger, now);
            return read_file(mount / LOG_NAME);
        });
    if (!left) {
        GTEST_SKIP() << "this system cannot mount a small file system for the test";
    }
    EXPECT_EQ(*left, before);
    EXPECT_EQ(read_file(per_user / (GAME + "_pending.csv")), ROW_1);
}

// A line end inside quotes belongs to its field. In the fifth case the doubled quote after q
// leaves the field open, so the next CR LF does not split the row. Each row keeps its line end, a
// cut last row gains one, and empty text gives no rows.
TEST(PendingRows, SplitsRowsAtLineEndsOutsideQuotes) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b\r\n", {"a,b\r\n"}},
        {"a,b\r\nc,d\r\n", {"a,b\r\n", "c,d\r\n"}},
        {"\"x\r\ny\",1\r\nz,2\r\n", {"\"x\r\ny\",1\r\n", "z,2\r\n"}},
        {"a,\"q\"\"\r\n\",b\r\n", {"a,\"q\"\"\r\n\",b\r\n"}},
        {"a,b\r\ncut", {"a,b\r\n", "cut\r\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_csv_rows(c.text), c.rows) << c.text;
    }
}

}  // namespace
}  // namespace hwirodam
