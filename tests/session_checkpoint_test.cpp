// The running session kept on disk: written after every change, removed
// with the session's row, and turned into a "stopped" row by the next start
// when the copy that wrote it no longer runs; a living copy's is left alone
// and no session gets two rows. Real files, real processes; Python's csv
// module reads the log back.
#include "session_checkpoint.h"
#include "session_log_files.h"
#include "shared_session_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::GAME;
using test::LOG_NAME;
using test::read_file;
using test::TempDir;
using test::write_file;

// Follows a session's checkpoint from its first write to its removal or its recovery into the log.
// A test sets the fixture's clock, runs a logger on temporary folders, then looks at the
// checkpoint files and at the rows in the log. Recovery is staged by writing a checkpoint under
// the number of a real child process, either ended or still running, and starting a new logger.
// recover_at_start must come before start for checkpoints to be kept. Row counts include the
// header, so one session makes two rows.
LocalTime at(int hour, int minute, int second) {
    using namespace std::chrono;
    // The fraction must survive in a checkpoint, whose times are compared exactly, while the log
    // shows whole seconds.
    return sys_days(year(2024) / 5 / 17) + hours(hour) + minutes(minute) + seconds(second) +
           milliseconds(250);
}

using Rows = std::vector<std::vector<std::string>>;

// Fields travel from Python joined by \x1f, so commas inside them do no harm. A field must not
// hold a line break, and an empty last field would be dropped by getline.
Rows csv_rows(const fs::path& file) {
    const std::string out = test::run_python(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for row in csv.reader(f, strict=True):
        print('\x1f'.join(row))
)",
                                             {file.string()});
    Rows rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, '\x1f')) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

// The number of a process that has ended.
long long ended_pid() {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the test program's exit handlers and
    // flushes none of its buffered output.
    if (child == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child keeps its entry in the process table and could still
    // pass for a living process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The loggers read now through a pointer to this object, so a test moves time by assigning to it,
// and the fixture must outlive its loggers and stay where it is.
struct Fixture {
    TempDir tmp;
    fs::path logs = tmp.path() / "logs";
    fs::path per_user = tmp.path() / "per_user";
    LocalTime now = at(9, 0, 0);
    SessionLogger logger() {
        return SessionLogger(
            GAME, logs, [this] { return now; }, per_user);
    }
    std::vector<fs::path> checkpoints() const {
        std::vector<fs::path> found;
        std::error_code ec;
        // A per_user folder that does not exist sets ec, which ends the loop at once and gives an
        // empty list.
        for (auto it = fs::directory_iterator(per_user, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            if (it->path().filename().string().find(".checkpoint") != std::string::npos) {
                found.push_back(it->path());
            }
        }
        return found;
    }
    // A checkpoint as a copy with number `pid` would have left it.
    void leave(long long pid, int correct, int wrong, bool finishing = false) {
        SessionCheckpoint c;
        c.game_key = GAME;
        c.pid = pid;
        c.started_at = at(14, 20, 3);
        c.saved_at = at(14, 26, 41);
        c.metrics = {{"levels_cleared", 0},    {"correct_actions", correct},
                     {"wrong_actions", wrong}, {"hints_used", 0},
                     {"restarts", 0},          {"score", correct}};
        c.metadata = {{"language", "ko"}};
        c.finishing = finishing;
        fs::create_directories(per_user);
        // The process number is part of the name, so checkpoints of several copies can lie side by
        // side.
        write_file(per_user / (GAME + "." + std::to_string(pid) + ".checkpoint"),
                   format_checkpoint(c));
    }
};

// What recovery makes of leave(pid, 12, 2). The end is the checkpoint's saved_at, not the time of
// recovery, and 14:20:03 to 14:26:41 is 6 min 38 s, or 398 seconds.
const std::vector<std::string> STOPPED_ROW = {
    GAME, "stopped", "2024-05-17T14:20:03", "2024-05-17T14:26:41", "398", "ko", "0", "12", "2", "0",
    "0",  "12"};

TEST(SessionCheckpoint, KeptAfterEveryAnswerAndRemovedWithTheRow) {
    Fixture f;
    SessionLogger logger = f.logger();
    // This call turns checkpoints on; WithoutRecoveryNoCheckpointIsKept shows that start alone
    // leaves none.
    logger.recover_at_start();
    logger.start();
    ASSERT_EQ(f.checkpoints().size(), 1u);
    for (int i = 1; i <= 3; ++i) {
        // A new time in each round makes saved_at prove that the file was written again, not left
        // from the round before.
        f.now = at(9, 0, i);
        logger.increment("correct_actions");
        logger.set_metric("score", i);
        const auto kept = parse_checkpoint(read_file(f.checkpoints().at(0)));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->metrics.at("correct_actions"), i);
        EXPECT_EQ(kept->metrics.at("score"), i);
        EXPECT_EQ(kept->saved_at, at(9, 0, i));
        EXPECT_EQ(kept->pid, session_log_files::current_process_id());
        EXPECT_FALSE(kept->finishing);
    }
    logger.finish("stopped");
    EXPECT_TRUE(f.checkpoints().empty());
    EXPECT_EQ(csv_rows(f.logs / LOG_NAME).size(), 2u);
}

TEST(SessionCheckpoint, WithoutRecoveryNoCheckpointIsKept) {
    Fixture f;
    SessionLogger logger = f.logger();
    logger.start();
    logger.increment("correct_actions");
    EXPECT_TRUE(f.checkpoints().empty());
}

TEST(SessionCheckpoint, NextStartTurnsAnEndedCopysCheckpointIntoOneStoppedRow) {
    struct Case {
        const char* name;
        // Set once the copy has begun to write its row, so the log may or may not hold that row
        // already. The second and third cases are these two outcomes.
        bool finishing;
        bool row_in_log;  // the copy died after its row, before the clean-up
        size_t rows_after;
    };
    const Case cases[] = {
        {"killed mid-level", false, false, 2},
        {"killed while writing its row, row not there", true, false, 2},
        {"killed after writing its row", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.leave(ended_pid(), 12, 2, c.finishing);
        if (c.row_in_log) {
            fs::create_directories(f.logs);
            // The status is "completed", not "stopped", yet this is the same session, so recovery
            // must recognise it and add no second row.
            write_file(f.logs / LOG_NAME,
                       csv_row(SESSION_COLUMNS) +
                           csv_row({GAME, "completed", "2024-05-17T14:20:03", "2024-05-17T14:26:41",
                                    "398", "ko", "0", "12", "2", "0", "0", "12"}));
        }
        SessionLogger logger = f.logger();
        logger.recover_at_start();
        const Rows rows = csv_rows(f.logs / LOG_NAME);
        ASSERT_EQ(rows.size(), c.rows_after);
        if (!c.row_in_log) {
            EXPECT_EQ(rows[1], STOPPED_ROW);
        }
        EXPECT_TRUE(f.checkpoints().empty());
        // A second start finds nothing more to recover.
        SessionLogger again = f.logger();
        again.recover_at_start();
        EXPECT_EQ(csv_rows(f.logs / LOG_NAME).size(), c.rows_after);
    }
}

TEST(SessionCheckpoint, ALivingCopysCheckpointIsLeftAlone) {
    Fixture f;
    // A copy that is still running: a child waiting on a pipe.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child closes its own copy of the write end; otherwise its read would not see the end
        // of the pipe when the parent closes gate[1], and the child would never exit.
        char c;
        ::close(gate[1]);
        (void)::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    f.leave(child, 3, 1);
    SessionLogger logger = f.logger();
    logger.recover_at_start();
    EXPECT_FALSE(fs::exists(f.logs / LOG_NAME));
    EXPECT_EQ(f.checkpoints().size(), 1u);

    // Its own session does not touch the other's checkpoint.
    logger.start();
    logger.finish("stopped");
    EXPECT_EQ(f.checkpoints().size(), 1u);

    ::close(gate[1]);
    // Closing the write end has let the child's read return. Waiting for it here makes sure it is
    // gone before the next logger looks at its number.
    int status = 0;
    ::waitpid(child, &status, 0);
    SessionLogger later = f.logger();
    later.recover_at_start();
    const Rows rows = csv_rows(f.logs / LOG_NAME);
    // The header, this test's own session, then the recovered one. Columns 7 and 8 are the correct
    // and wrong actions passed to leave.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][7], "3");
    EXPECT_EQ(rows[2][8], "1");
    EXPECT_TRUE(f.checkpoints().empty());
}

TEST(SessionCheckpoint, TextRoundTripsAndACutFileIsNoCheckpoint) {
    SessionCheckpoint c;
    // The separators, a line break and, further down, a backslash followed by n must all come back
    // unchanged, so a written-out \n may not be mistaken for a real line break.
    c.game_key = "a,b=c\nd";
    c.pid = 42;
    c.process = "boot/123";
    c.started_at = at(1, 2, 3);
    c.saved_at = at(4, 5, 6);
    c.metrics = {{"score", -7}, {"x=y", 1}};
    c.metadata = {{"language", "ko\\n"}};
    c.finishing = true;
    const std::string text = format_checkpoint(c);
    const auto back = parse_checkpoint(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->game_key, c.game_key);
    EXPECT_EQ(back->pid, 42);
    EXPECT_EQ(back->process, c.process);
    EXPECT_EQ(back->started_at, c.started_at);
    EXPECT_EQ(back->saved_at, c.saved_at);
    EXPECT_EQ(back->metrics, c.metrics);
    EXPECT_EQ(back->metadata, c.metadata);
    EXPECT_TRUE(back->finishing);
    // Losing even the last byte must be noticed, so that a half-written file is not recovered as a
    // session with wrong numbers.
    for (size_t cut : {size_t{0}, text.size() / 2, text.size() - 1}) {
        EXPECT_FALSE(parse_checkpoint(text.substr(0, cut))) << cut;
    }
}

}  // namespace
}  // namespace hwirodam
