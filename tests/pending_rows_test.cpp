// The rows that wait for the session log: only whole rows of ours reach it,
// anything else is kept aside, and a process killed at any moment while it
// hands 20,000 of them over leaves each in the log once, in order, after
// the next start.
#include "pending_rows.h"
#include "session_log_files.h"
#include "shared_session_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::GAME;
using test::HEADER;
using test::LOG_NAME;
using test::read_file;
using test::TempDir;
using test::write_file;

// The n-th waiting row: every one different, as real sessions are.
std::string waiting_row(int n) {
    char started[32];
    std::snprintf(started, sizeof started, "2024-%02d-%02dT%02d:%02d:%02d", 1 + n % 12, 1 + n % 28,
                  n % 24, n / 24 % 60, n / 1440 % 60);
    return csv_row({GAME, n % 3 == 0 ? "completed" : "stopped", started, started, std::to_string(n),
                    "ko", "0", std::to_string(n % 240), "3", "0", "0", std::to_string(n % 240)});
}

bool session_row_of_ours(const std::vector<std::string>& fields) {
    return fields.size() == SESSION_COLUMNS.size() && fields[0] == GAME;
}

TEST(PendingRowFields, WholeRowsOfOursAreTakenAndNothingElse) {
    struct Case {
        std::string row;
        std::optional<std::vector<std::string>> fields;
    };
    const Case cases[] = {
        {"a,b\r\n", std::vector<std::string>{"a", "b"}},
        {"\"x,y\",\"q\"\"\"\r\n", std::vector<std::string>{"x,y", "q\""}},
        {",\r\n", std::vector<std::string>{"", ""}},
        {"한글,값\r\n", std::vector<std::string>{"한글", "값"}},
        {"a,b", std::nullopt},                        // cut before its line end
        {"a,b\n", std::nullopt},                      // not our line end
        {std::string("a,\0b\r\n", 6), std::nullopt},  // NUL
        {"a,\x1b[2Jb\r\n", std::nullopt},             // a terminal's control
        {"a,b\x7f\r\n", std::nullopt},                // DEL
        {"a,\xff\xfe\r\n", std::nullopt},             // not UTF-8
        {"a,\xed\xa0\x80\r\n", std::nullopt},         // a surrogate
        {"\"a\"b,c\r\n", std::nullopt},               // text after a closing quote
        {"a\"b,c\r\n", std::nullopt},                 // a quote inside a bare field
        {"\"a,b\r\n", std::nullopt},                  // never closed
        {"\"a\r\nb\",c\r\n", std::vector<std::string>{"a\r\nb", "c"}},  // quoted, as written
        {"a\rb,c\r\n", std::nullopt},  // a line break outside quotes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(csv_row_fields(c.row), c.fields);
    }
}

// What a waiting file holds, and what reaches the log and the aside copy.
TEST(PendingRowsFile, OnlyWholeRowsOfOursReachTheLogTheRestIsKeptAside) {
    const std::string good_1 = waiting_row(1);
    const std::string good_2 = waiting_row(2);
    struct Case {
        const char* what;
        std::string text;
        std::string logged;
        std::string aside;  // empty: none
    };
    const std::string cut = waiting_row(3).substr(0, 40);
    const Case cases[] = {
        {"rows of ours", good_1 + good_2, good_1 + good_2, ""},
        {"a row cut short at the end", good_1 + cut, good_1, cut + "\r\n"},
        {"random bytes between", good_1 + "\x01\x02\xff garbage\r\n" + good_2, good_1 + good_2,
         "\x01\x02\xff garbage\r\n"},
        {"another game's row", good_1 + "other" + good_2.substr(GAME.size()), good_1,
         "other" + good_2.substr(GAME.size())},
        {"a row of a later version, with more columns",
         good_1.substr(0, good_1.size() - 2) + ",9\r\n" + good_2, good_2,
         good_1.substr(0, good_1.size() - 2) + ",9\r\n"},
        {"nothing of ours", "\x89PNG\r\n\x1a\n", "", "\x89PNG\r\n\x1a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path file = tmp.path() / "waiting.csv";
        const fs::path log = tmp.path() / "log.csv";
        write_file(file, c.text);
        write_file(log, "");
        PendingRows pending(file, session_row_of_ours);
        std::string appended;
        EXPECT_EQ(pending.flush(
                      [&](const std::string& rows) {
                          appended += rows;
                          return true;
                      },
                      {log}),
                  0u);
        EXPECT_EQ(appended, c.logged);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(tmp.path() / "waiting.csv.progress"));
        if (c.aside.empty()) {
            EXPECT_FALSE(pending.damaged_copy());
        } else {
            ASSERT_TRUE(pending.damaged_copy());
            EXPECT_EQ(pending.damaged_copy()->filename(), "waiting.csv.damaged");
            EXPECT_EQ(read_file(*pending.damaged_copy()), c.aside);
        }
    }
}

// The moments a copy of the game can die while it hands the rows over.
struct KillCase {
    const char* name;
    // Bundles handed over whole before the death.
    int bundles_before;
    // The bundle then being written is cut after this many bytes (0: not begun).
    size_t cut_bytes;
};

const KillCase KILL_CASES[] = {
    {"before_the_first_row", 0, 0},
    {"in_the_first_bundle", 0, 1000},
    {"after_three_bundles", 3, 0},
    {"in_the_middle", 15, 20000},
    {"after_every_bundle_before_the_file_is_shortened", 1000, 0},
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class PendingRowsKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(PendingRowsKill, EachRowReachesTheLogOnceInOrderAfterTheNextStart) {
    const KillCase& c = GetParam();
    constexpr int ROWS = 20000;
    TempDir tmp;
    const fs::path logs = tmp.path() / "logs";
    const fs::path per_user = tmp.path() / "per_user";
    fs::create_directories(logs);
    fs::create_directories(per_user);
    const fs::path log = logs / LOG_NAME;
    const fs::path waiting = per_user / (GAME + "_pending.csv");
    std::string all;
    for (int n = 0; n < ROWS; ++n) {
        all += waiting_row(n);
    }
    write_file(log, HEADER);
    write_file(waiting, all);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The start-up's hand-over, with the log's own appends, killed at
        // the moment of the case.
        const session_log_files::LogFormat format{HEADER, false, session_row_of_ours};
        PendingRows pending(waiting, session_row_of_ours);
        session_log_files::FileLock lock(per_user / ("." + GAME + "_pending.lock"));
        int bundles = 0;
        size_t sent = 0;
        pending.flush(
            [&](const std::string& rows) {
                if (bundles == c.bundles_before) {
                    if (c.cut_bytes > 0) {
                        session_log_files::append_row(log, format, rows.substr(0, c.cut_bytes));
                    }
                    ::kill(::getpid(), SIGKILL);
                }
                ++bundles;
                const bool stored = session_log_files::append_row(log, format, rows) ==
                                    session_log_files::Append::done;
                sent += rows.size();
                if (sent == all.size()) {
                    // Every bundle went over: die before the waiting file is shortened.
                    ::kill(::getpid(), SIGKILL);
                }
                return stored;
            },
            {log, per_user / LOG_NAME});
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const std::string at_death = read_file(log);
    ASSERT_LT(at_death.size(), HEADER.size() + all.size() + c.cut_bytes + 1);
    if (c.bundles_before >= 1000) {
        ASSERT_EQ(at_death, HEADER + all) << "every row was in the log before the death";
        ASSERT_EQ(read_file(waiting), all) << "and every row still waited";
    }

    // The next start.
    SessionLogger logger(GAME, logs, local_wall_clock_now, per_user);
    logger.recover_at_start();
    EXPECT_EQ(logger.notice().waiting_rows, 0u);
    EXPECT_FALSE(fs::exists(waiting));
    EXPECT_FALSE(fs::exists(per_user / (GAME + "_pending.csv.progress")));

    // Each waiting row once, in order; a row cut by the death stays as the
    // fragment it is, ended, and is appended whole after it.
    std::map<std::string, int> seen;
    int next = 0;
    const std::vector<std::string> rows = split_csv_rows(read_file(log));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], HEADER);
    int fragments = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (next < ROWS && rows[i] == waiting_row(next)) {
            ++next;
        } else {
            ++fragments;
            EXPECT_EQ(waiting_row(next).rfind(rows[i].substr(0, rows[i].size() - 2), 0), 0u)
                << "only the start of the row the death cut: " << rows[i];
        }
        EXPECT_EQ(++seen[rows[i]], 1) << "twice: " << rows[i];
    }
    EXPECT_EQ(next, ROWS);
    EXPECT_LE(fragments, c.cut_bytes > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, PendingRowsKill, ::testing::ValuesIn(KILL_CASES),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace hwirodam
