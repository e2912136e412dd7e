// Session logger: rows, header, timestamps and durations read back by
// Python's csv module; the fallback directory under real file-system failures.
#include "session_log_files.h"
#include "shared_session_logger.h"
#include "test_support.h"
#include "user_data_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::GAME;
using test::HEADER;
using test::read_file;
using test::run_python;
using test::TempDir;
using test::write_file;
using Rows = std::vector<std::vector<std::string>>;

// A local wall-clock reading, "YYYY-MM-DD hh:mm:ss" with optional ".mmm"
// milliseconds: the local date and time held as if UTC. Written out as text
// so that no case can put the minute where the hour belongs.
LocalTime at(const char* text) {
    // Six or seven fields may be read, so millis starts at 0 and keeps that value when the text
    // has no fraction.
    std::tm tm{};
    int millis = 0;
    // The fraction is read as a plain integer, so it has to be written with three digits: ".500"
    // is 500 ms, while ".5" would be read as 5 ms.
    const int fields = std::sscanf(text, "%d-%d-%d %d:%d:%d.%3d", &tm.tm_year, &tm.tm_mon,
                                   &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis);
    // Six fields mean a reading without milliseconds, seven one with them. Fewer mean a malformed
    // literal in a case, which throws instead of yielding a wrong time.
    if (fields < 6) {
        throw std::invalid_argument(std::string("not a local time: ") + text);
    }
    // struct tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm takes the fields as UTC, so the result does not depend on the machine's time zone.
    // The milliseconds are added forward even before 1970: "1969-12-31 23:59:59.500" is -1 s plus
    // 500 ms, that is -500 ms from the epoch.
    return std::chrono::system_clock::from_time_t(timegm(&tm)) + std::chrono::milliseconds(millis);
}

// Keeps empty parts and returns at least one part: "a,,b" split at a comma gives "a", "" and "b",
// and an empty text gives one empty string. Row and field counts in the tests rely on no part
// being dropped.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        size_t end = text.find(sep, begin);
        // For the last part end is npos, and the count is then larger than what is left; substr
        // cuts it off at the end of the text.
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

// The file as Python's csv reader sees it (strict, UTF-8, no newline
// translation).
Rows python_rows(const fs::path& file) {
    // The script joins fields with 0x1F and rows with 0x1E, so commas, quotes and line breaks
    // inside a field come back unchanged. A field holding one of those two bytes would be split in
    // the wrong place. With strict=True the reader raises an error on malformed CSV instead of
    // guessing.
    const std::string out = run_python(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, strict=True))
sys.stdout.buffer.write('\x1e'.join('\x1f'.join(r) for r in rows).encode('utf-8'))
)",
                                       {file.string()});
    Rows rows;
    // An empty log has no rows, but split would turn the empty output into one row with one empty
    // field.
    if (out.empty()) {
        return rows;
    }
    for (const auto& line : split(out, '\x1e')) {
        rows.push_back(split(line, '\x1f'));
    }
    return rows;
}

// Written out as literals instead of being taken from SESSION_COLUMNS, so a renamed or moved
// column fails the tests. The position in this list is the index used on a parsed row: 4 is the
// duration, 5 the language, 7 the right answers and 11 the score.
std::vector<std::string> header_fields() {
    return {"game",     "status",         "started_at",      "ended_at",      "duration_seconds",
            "language", "levels_cleared", "correct_actions", "wrong_actions", "hints_used",
            "restarts", "score"};
}

// Gives each test its own temporary folder and a clock that moves only when the test assigns
// `now`. Loggers from make_logger read that clock through the fixture, so they must not outlive
// it.
class SessionLoggerTest : public ::testing::Test {
  protected:
    // An omitted folder falls back to one below tmp, and none of these folders is created here.
    // The clock lambda captures `this` and reads `now` on each call, so a later assignment also
    // changes the time for loggers made earlier.
    SessionLogger make_logger(const std::string& key = GAME,
                              std::optional<fs::path> dir = std::nullopt,
                              std::optional<fs::path> fallback = std::nullopt) {
        return SessionLogger(
            key, dir ? *dir : log_dir(), [this] { return now; },
            fallback ? *fallback : fallback_dir(), "hwirodam");
    }
    fs::path log_dir() const { return tmp.path() / "logs"; }
    fs::path fallback_dir() const { return tmp.path() / "fallback" / "nested"; }
    fs::path log_file(const std::string& key = GAME) const {
        return log_dir() / (key + "_sessions.csv");
    }
    fs::path fallback_file() const { return fallback_dir() / (GAME + "_sessions.csv"); }

    // The state expected both before a start and after a finish: the flag, the start time and both
    // maps are cleared together.
    static void expect_idle(const SessionLogger& logger) {
        EXPECT_FALSE(logger.active);
        EXPECT_FALSE(logger.started_at.has_value());
        EXPECT_TRUE(logger.metrics.empty());
        EXPECT_TRUE(logger.metadata.empty());
    }

    // Plays `correct` right and `wrong` wrong answers as the engine reports them.
    static void answer(SessionLogger& logger, int correct, int wrong) {
        int score = 0;
        for (int i = 0; i < correct + wrong; ++i) {
            // Every seventh answer is wrong, and so is each one after the right ones run out. With
            // 12 and 2, answers 0-5 and 7-12 are right, 6 and 13 wrong. With 200 and 40, the first
            // 233 answers hold 200 right and 33 wrong, and the last 7 are wrong. The counts come
            // out exact as long as there is at least one wrong answer for every six right ones.
            if (i % 7 < 6 && correct > score) {
                logger.increment("correct_actions");
                ++score;
            } else {
                logger.increment("wrong_actions");
            }
            // Set after wrong answers too, so the metric always equals the number of right answers
            // so far and the score column must match correct_actions.
            logger.set_metric("score", score);
        }
    }

    TempDir tmp;
    // The time for tests that do not care about it. If `now` is left alone, a session starts and
    // ends at the same instant and lasts 0 seconds.
    LocalTime now = at("2024-05-17 09:00:00");
};

TEST_F(SessionLoggerTest, FirstFinishWritesHeaderAndRowLaterSessionsOnlyTheirRow) {
    SessionLogger logger = make_logger();
    EXPECT_FALSE(fs::exists(log_dir())) << "construction must touch no file";

    // Left with Escape after 14 answers, 12 right: 14:20:03 to 14:26:41.
    now = at("2024-05-17 14:20:03.250");
    logger.start("ko");
    answer(logger, 12, 2);
    now = at("2024-05-17 14:26:41.600");
    logger.finish("stopped");
    expect_idle(logger);

    // From 14:20:03.250 to 14:26:41.600 is 398.35 seconds, written as 398. The timestamps lose
    // their fractions as well.
    const std::string first_row =
        "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:26:41,398,ko,0,12,2,"
        "0,0,12\r\n";
    EXPECT_EQ(read_file(log_file()), HEADER + first_row);

    now = at("2024-05-17 15:00:00");
    // No language is passed here, and the row below is expected to carry "ko".
    logger.start();
    answer(logger, 200, 40);
    now = at("2024-05-17 15:42:07.999");
    logger.finish("completed");

    const std::string bytes = read_file(log_file());
    // 15:00:00 to 15:42:07.999 is 2527.999 seconds: the duration is cut to 2527, not rounded up to
    // 2528.
    const std::string second_row =
        "velnor_33_spaced_retrieval,completed,2024-05-17T15:00:00,2024-05-17T15:42:07,2527,ko,0,"
        "200,40,0,0,200\r\n";
    EXPECT_EQ(bytes, HEADER + first_row + second_row);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // does not search the rest of the file.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";

    const Rows rows = python_rows(log_file());
    // An ASSERT, because the lines below index into rows and would read past the end if a row were
    // missing.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], header_fields());
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 12u);
    }
    EXPECT_EQ(rows[1][1], "stopped");
    EXPECT_EQ(rows[1][4], "398");
    EXPECT_EQ(rows[2][1], "completed");
    EXPECT_EQ(std::stoi(rows[2][7]) + std::stoi(rows[2][8]), 240);
    EXPECT_EQ(rows[2][11], rows[2][7]);
}

// The header depends on the file being created, not on its being empty. A file that already exists
// with zero bytes receives just the session's row, so that row is at index 0 here and not at 1.
TEST_F(SessionLoggerTest, ExistingEmptyFileGetsNoHeader) {
    fs::create_directories(log_dir());
    write_file(log_file(), "");
    SessionLogger logger = make_logger();
    logger.start();
    logger.finish("stopped");
    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], GAME);
    EXPECT_EQ(rows[0][1], "stopped");
}

// The folders are made by start, the file by finish. The constructor makes neither, which the
// check before start confirms.
TEST_F(SessionLoggerTest, StartCreatesMissingParentDirectories) {
    const fs::path deep = tmp.path() / "a" / "b" / "c";
    SessionLogger logger = make_logger(GAME, deep);
    EXPECT_FALSE(fs::exists(tmp.path() / "a"));
    logger.start();
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_FALSE(fs::exists(logger.log_path())) << "the file appears only at finish";
    logger.finish("stopped");
    EXPECT_EQ(python_rows(deep / (GAME + "_sessions.csv")).size(), 2u);
}

// The duration must come from the unrounded times, not from the printed ones. From 00.700 to
// 01.200 the stamps differ by 1 second but only 0.5 s passed, giving 0; from 00.900 to 60.100 they
// differ by 60 but 59.2 s passed, giving 59. A clock that steps back gives a negative value cut
// toward zero: -4.5 s becomes -4, where rounding down would give -5.
TEST_F(SessionLoggerTest, DurationTruncatesTowardZeroFromFullPrecision) {
    struct Case {
        LocalTime start, end;
        std::string started_text, ended_text, duration;
    };
    const Case cases[] = {
        // Timestamps a second apart, but only half a second passed.
        {at("2024-01-02 10:00:00.700"), at("2024-01-02 10:00:01.200"), "2024-01-02T10:00:00",
         "2024-01-02T10:00:01", "0"},
        {at("2024-01-02 10:00:00"), at("2024-01-02 10:00:59.900"), "2024-01-02T10:00:00",
         "2024-01-02T10:00:59", "59"},
        {at("2024-01-02 10:00:00.900"), at("2024-01-02 10:01:00.100"), "2024-01-02T10:00:00",
         "2024-01-02T10:01:00", "59"},
        {at("2024-12-31 23:59:30"), at("2025-01-01 00:00:30"), "2024-12-31T23:59:30",
         "2025-01-01T00:00:30", "60"},
        // The local clock stepped back during the session.
        {at("2024-01-02 10:00:10"), at("2024-01-02 10:00:05"), "2024-01-02T10:00:10",
         "2024-01-02T10:00:05", "-5"},
        {at("2024-01-02 10:00:10"), at("2024-01-02 10:00:05.500"), "2024-01-02T10:00:10",
         "2024-01-02T10:00:05", "-4"},
        {at("2024-10-27 03:00:00.400"), at("2024-10-27 02:30:00"), "2024-10-27T03:00:00",
         "2024-10-27T02:30:00", "-1800"},
    };
    // Each pass makes a new logger on the same default folder, so all cases add to one file. Row 0
    // is the header and row i + 1 belongs to case i, which is how the checks below index.
    for (const Case& c : cases) {
        SessionLogger logger = make_logger();
        now = c.start;
        logger.start();
        now = c.end;
        logger.finish("stopped");
    }
    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(rows[i + 1][2], cases[i].started_text);
        EXPECT_EQ(rows[i + 1][3], cases[i].ended_text);
        EXPECT_EQ(rows[i + 1][4], cases[i].duration);
    }
}

// Fractions are dropped toward the past, not toward zero. The 1969 case shows the difference: it
// lies 500 ms before the epoch, and cutting toward zero would print 1970-01-01T00:00:00.
TEST(FormatTimestamp, DropsFractionsAndPads) {
    struct Case {
        LocalTime time;
        const char* text;
    };
    const Case cases[] = {
        {at("2024-03-09 04:05:06.999"), "2024-03-09T04:05:06"},
        {at("2023-12-31 23:59:59.999"), "2023-12-31T23:59:59"},
        {at("1969-12-31 23:59:59.500"), "1969-12-31T23:59:59"},
        {at("2001-01-02 03:04:05"), "2001-01-02T03:04:05"},
        {at("2024-02-29 00:00:00"), "2024-02-29T00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_timestamp(c.time), c.text);
    }
}

// Sets TZ for the scope and restores it afterwards.
class ScopedTimeZone {
  public:
    // The instance must be destroyed before another one changes TZ back, so nested scopes have to
    // end in reverse order, as local variables do.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            // Copied into a string at once, because the pointer from getenv may stop being valid
            // when setenv changes the variable.
            old_ = old;
        }
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ now; not every local-time function is required to
        // look at the variable again by itself.
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    // Empty when TZ was not set at all. That differs from TZ set to an empty string, so the
    // destructor removes the variable instead of setting it to "".
    std::optional<std::string> old_;
};

TEST(LocalWallClock, ShiftsUtcByTheLocalOffset) {
    struct Case {
        const char* tz;
        std::chrono::seconds offset;
    };
    using namespace std::chrono_literals;
    // POSIX zone strings count hours west of Greenwich as positive, so the sign is the reverse of
    // the usual offset: "<+03>-3" is three hours ahead of UTC, and "<-0930>9:30" is nine and a
    // half hours behind it.
    const Case cases[] = {{"UTC0", 0s}, {"<+03>-3", 3h}, {"<-0930>9:30", -(9h + 30min)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone zone(c.tz);
        const LocalTime local = local_wall_clock_now();
        const auto utc = std::chrono::system_clock::now();
        // The two readings are moments apart; the offset is whole minutes.
        const auto shift = std::chrono::round<std::chrono::minutes>(local - utc);
        EXPECT_EQ(shift, c.offset);
    }
}

// Covers the calls before the first start and after a finish. Neither may write a row, throw, or
// leave a value behind that a later session would pick up: the 5 and the 9 set before start must
// not show in the row.
TEST_F(SessionLoggerTest, CallsOutsideASessionAreIgnored) {
    SessionLogger logger = make_logger();
    logger.increment("correct_actions", 5);
    logger.set_metric("score", 9);
    logger.set_metadata("language", "en");
    logger.finish("stopped");
    expect_idle(logger);
    EXPECT_FALSE(fs::exists(log_file())) << "finish without start writes nothing";

    logger.start();
    EXPECT_TRUE(logger.active);
    // start has to enter all six counters with 0. A missing key would make at() throw here.
    for (const char* key : {"levels_cleared", "correct_actions", "wrong_actions", "hints_used",
                            "restarts", "score"}) {
        EXPECT_EQ(logger.metrics.at(key), 0) << key;
    }
    logger.increment("correct_actions");
    logger.finish("completed");
    // The session ended on the line above, so this finish meets an idle logger, and the status in
    // the file must stay "completed".
    logger.finish("stopped");
    logger.increment("correct_actions");

    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), 2u) << "the second finish must write nothing";
    EXPECT_EQ(rows[1][1], "completed");
    EXPECT_EQ(rows[1][5], "ko");
    EXPECT_EQ(rows[1][7], "1");
    EXPECT_EQ(rows[1][11], "0");
    expect_idle(logger);
}

// The abandoned session leaves no trace in the file, neither a row of its own nor values in the
// next one. The single row starts at 08:30:00, lasts 10 seconds, has 0 right answers instead of 3,
// and its language is "ko", not "en" or "fr".
TEST_F(SessionLoggerTest, StartDuringASessionDiscardsTheEarlierOne) {
    SessionLogger logger = make_logger();
    now = at("2024-05-17 08:00:00");
    logger.start("en");
    logger.increment("correct_actions", 3);
    logger.set_metadata("language", "fr");
    now = at("2024-05-17 08:30:00");
    logger.start();
    now = at("2024-05-17 08:30:10");
    logger.finish("stopped");
    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{GAME, "stopped", "2024-05-17T08:30:00",
                                                 "2024-05-17T08:30:10", "10", "ko", "0", "0", "0",
                                                 "0", "0", "0"}));
}

// Extra metrics and metadata are held in memory but left out of the row. The field count of 12
// shows that neither "bonus", "combo" nor "player" added a column. The language set during the
// session replaces the one from start.
TEST_F(SessionLoggerTest, OnlyTheTwelveColumnsReachTheFile) {
    SessionLogger logger = make_logger();
    logger.start();
    logger.increment("bonus", 4);
    logger.increment("hints_used", 2);
    logger.increment("restarts");
    logger.set_metric("levels_cleared", 3);
    logger.set_metric("combo", 8);
    logger.set_metadata("player", "x,y");
    logger.set_metadata("language", "en");
    EXPECT_EQ(logger.metrics.at("bonus"), 4) << "unknown keys are still accepted";
    logger.finish("stopped");
    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 12u);
    EXPECT_EQ(rows[1][5], "en");
    EXPECT_EQ(rows[1][6], "3");
    EXPECT_EQ(rows[1][9], "2");
    EXPECT_EQ(rows[1][10], "1");
}

TEST_F(SessionLoggerTest, NegativeCountersAndExtremesWriteAsDecimal) {
    SessionLogger logger = make_logger();
    logger.start();
    logger.set_metric("score", -7);
    logger.set_metric("hints_used", std::numeric_limits<long long>::max());
    logger.increment("hints_used");  // saturates instead of overflowing
    logger.finish("stopped");
    const Rows rows = python_rows(log_file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][11], "-7");
    EXPECT_EQ(rows[1][9], "9223372036854775807");
}

TEST_F(SessionLoggerTest, KeyAndStatusWithCommaAndQuoteAreQuoted) {
    const std::string key = "memo,\"quick\" game";
    const std::string status = "stopped, \"early\"";
    SessionLogger logger = make_logger(key);
    logger.start();
    logger.finish(status);

    const std::string bytes = read_file(log_file(key));
    // The pattern begins with the header's line end, so it matches only at the start of the data
    // row. A field with a comma or a quote is wrapped in quotes and its inner quotes are doubled.
    // The "2024-" that follows comes from the fixture's default clock and shows that the timestamp
    // is not quoted.
    EXPECT_NE(bytes.find("\r\n\"memo,\"\"quick\"\" game\",\"stopped, \"\"early\"\"\",2024-"),
              std::string::npos)
        << bytes;
    const Rows rows = python_rows(log_file(key));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 12u);
    EXPECT_EQ(rows[1][0], key);
    EXPECT_EQ(rows[1][1], status);
    EXPECT_FALSE(fs::exists(log_file())) << "each game writes only its own file";
}

// Python's own csv.writer supplies the expected bytes, so quoting is compared with a second
// implementation instead of with hand-written strings. The fields must not contain 0x1E or 0x1F,
// which carry them to the script and back.
TEST(CsvRow, MatchesPythonCsvWriter) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "123", "-4"},
        {"a,b", "say \"hi\"", "\"", ","},
        {"line\nbreak", "carriage\rreturn", "both\r\n"},
        {"", "middle empty", ""},
        {"휘로담", "한국어, 쉼표", " spaced ", "tab\there"},
        {"'single'", "semi;colon"},
    };
    TempDir dir;
    std::string input;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (i > 0) {
            input += '\x1e';
        }
        for (size_t j = 0; j < cases[i].size(); ++j) {
            input += (j > 0 ? "\x1f" : "") + cases[i][j];
        }
    }
    write_file(dir.path() / "fields", input);
    // newline='' on the input and on the buffer keeps "\r" and "\n" inside fields as they are;
    // newline translation would alter the third case. Each encoded row still has its "\r\n", so
    // expected[i] is the complete output of csv_row.
    const std::string out = run_python(R"(
import csv, io, sys
data = open(sys.argv[1], encoding='utf-8', newline='').read()
encoded = []
for row in data.split('\x1e'):
    buf = io.StringIO(newline='')
    csv.writer(buf, lineterminator='\r\n').writerow(row.split('\x1f'))
    encoded.append(buf.getvalue())
sys.stdout.buffer.write('\x1e'.join(encoded).encode('utf-8'))
)",
                                       {(dir.path() / "fields").string()});
    const std::vector<std::string> expected = split(out, '\x1e');
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(csv_row(cases[i]), expected[i]) << "case " << i;
    }
    // A row without fields is checked apart from the table, because the script cannot receive one:
    // splitting an empty text in Python gives one empty field, not none.
    EXPECT_EQ(csv_row({}), "\r\n");
}

// Ways to make the log file unwritable for root: each returns the log
// directory to use and checks afterwards that no row reached it.
struct PrimaryFailure {
    const char* name;
    // No file can be made there: the rows go to the per-user log. Else a
    // file is there that takes no row: the rows wait for it per user.
    bool waits;
    // Receives a fresh, empty root and returns the log directory below it. Whether that directory
    // exists afterwards depends on the case.
    std::function<fs::path(const fs::path& root)> prepare;
    // Takes the directory that prepare returned, after the sessions have finished.
    std::function<void(const fs::path& dir)> check_untouched;
};

const fs::path LOG_NAME = GAME + "_sessions.csv";

// These obstacles do not rest on permission bits, which root bypasses. The order matters:
// RowThatFitsNowhereIsPrintedOnStandardError picks "disk full" by index 2, so new entries belong
// at the end.
const PrimaryFailure PRIMARY_FAILURES[] = {
    {"log directory under a regular file", false,
     [](const fs::path& root) {
         // A regular file as a parent makes creating anything below it fail, whoever runs the
         // test.
         write_file(root / "blocker", "x");
         return root / "blocker" / "logs";
     },
     [](const fs::path& dir) {
         EXPECT_FALSE(fs::exists(dir));
         // The parent of the returned "logs" path is the blocker file, whose content must not have
         // changed.
         EXPECT_EQ(read_file(dir.parent_path()), "x");
     }},
    {"log file is a directory", true,
     [](const fs::path& root) {
         // A folder with the log's own name: the name exists, but it cannot be opened for writing.
         fs::create_directories(root / "logs" / LOG_NAME);
         return root / "logs";
     },
     [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_directory(dir / LOG_NAME));
         EXPECT_TRUE(fs::is_empty(dir / LOG_NAME));
     }},
    {"disk full", true,
     [](const fs::path& root) {
         fs::create_directories(root / "logs");
         // /dev/full can be opened like a normal file, and each write to it fails with "no space
         // left on device". The failure therefore comes at the write and not at the open.
         fs::create_symlink("/dev/full", root / "logs" / LOG_NAME);
         return root / "logs";
     },
     [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / LOG_NAME));
         EXPECT_EQ(fs::read_symlink(dir / LOG_NAME), "/dev/full");
         // The link must be the only entry, so no temporary file may stay beside the log after a
         // failed attempt.
         EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
     }},
};

// Two sessions are finished for each obstacle, so the second must be added after the first in
// whichever file the first one reached, with no second header.
TEST_F(SessionLoggerTest, UnwritableLogGoesToTheFallbackDirectoryOrWaitsThere) {
    for (const PrimaryFailure& failure : PRIMARY_FAILURES) {
        SCOPED_TRACE(failure.name);
        // A new root for every case, so rows and obstacles of one failure cannot reach the next.
        // It is declared before the logger and so outlives it.
        TempDir root;
        const fs::path dir = failure.prepare(root.path());
        const fs::path fallback = root.path() / "fallback" / "nested";
        SessionLogger logger = make_logger(GAME, dir, fallback);

        now = at("2024-05-17 14:20:03");
        logger.start();
        logger.increment("correct_actions");
        now = at("2024-05-17 14:26:41");
        logger.finish("stopped");
        expect_idle(logger);

        now = at("2024-05-17 15:00:00");
        logger.start();
        now = at("2024-05-17 15:00:01");
        logger.finish("completed");
        expect_idle(logger);

        const std::string rows =
            "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:26:41,"
            "398,ko,0,1,0,0,0,0\r\n"
            "velnor_33_spaced_retrieval,completed,2024-05-17T15:00:00,"
            "2024-05-17T15:00:01,1,ko,0,0,0,0,0,0\r\n";
        // A pending file holds bare rows without a header, so it is compared with the rows alone.
        // A log in the fallback directory is a complete log and starts with the header. Just one
        // of the two may exist.
        if (failure.waits) {
            EXPECT_EQ(read_file(fallback / (GAME + "_pending.csv")), rows);
            EXPECT_FALSE(fs::exists(fallback / LOG_NAME));
            EXPECT_EQ(logger.notice().waiting_rows, 2u);
        } else {
            EXPECT_EQ(read_file(fallback / LOG_NAME), HEADER + rows);
            EXPECT_FALSE(fs::exists(fallback / (GAME + "_pending.csv")));
            EXPECT_TRUE(logger.notice().elsewhere);
            EXPECT_EQ(logger.notice().log_file, fallback / LOG_NAME);
        }
        failure.check_untouched(dir);
    }
}

// Everything this process writes to standard error while `body` runs.
std::string captured_stderr(const std::function<void()>& body) {
    TempDir dir;
    const fs::path file = dir.path() / "stderr";
    // Text buffered before the switch has to leave now, or it would end up in the capture file.
    std::fflush(stderr);
    // Keeps the original standard error open under another number, so that it can be put back.
    // Descriptor 2 belongs to the whole process, so output that bypasses stdio is captured as
    // well.
    const int saved = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    ::dup2(fd, 2);
    ::close(fd);
    // The body is expected to return normally, because standard error is put back by the
    // statements after it and not by a destructor.
    body();
    // Flushed before descriptor 2 is switched back, so that everything the body printed lands in
    // the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return read_file(file);
}

const std::string LOST_PREFIX = "hwirodam: session row not saved (no writable log folder): ";

TEST_F(SessionLoggerTest, RowThatFitsNowhereIsPrintedOnStandardError) {
    // Entry 2 is the "disk full" case: the log exists as a link to /dev/full and refuses every
    // write.
    const fs::path full = PRIMARY_FAILURES[2].prepare(tmp.path());
    write_file(tmp.path() / "not_a_dir", "x");
    // The fallback lies below a regular file and cannot be created, so neither the log nor a
    // waiting row has a place to go.
    SessionLogger logger = make_logger(GAME, full, tmp.path() / "not_a_dir" / "fallback");
    now = at("2024-05-17 14:20:03");
    logger.start();
    logger.increment("wrong_actions");
    now = at("2024-05-17 14:20:09");
    const std::string err = captured_stderr([&] { logger.finish("stopped"); });
    expect_idle(logger);
    EXPECT_EQ(read_file(tmp.path() / "not_a_dir"), "x");
    // The printed row has the same fields as one in the file but ends in "\n" instead of "\r\n",
    // since it is a line of terminal text.
    EXPECT_EQ(err,
              LOST_PREFIX +
                  "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:20:09,6,"
                  "ko,0,0,1,0,0,0\n");

    // Once the log is writable again the same logger carries on normally, quietly.
    fs::remove(full / LOG_NAME);
    logger.start();
    logger.increment("correct_actions");
    EXPECT_EQ(captured_stderr([&] { logger.finish("completed"); }), "");
    // Header and one row: the row that was printed earlier is gone for good and does not turn up
    // in the log later. The wrong answer counted in that session is not carried over either.
    const Rows rows = python_rows(full / LOG_NAME);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], header_fields());
    EXPECT_EQ(rows[1][1], "completed");
    EXPECT_EQ(rows[1][7], "1");
    EXPECT_EQ(rows[1][8], "0");
}

// Sets or removes environment variables for the scope.
class ScopedEnv {
  public:
    // A null value means that the variable is removed for the scope.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> changes) {
        for (const auto& [name, value] : changes) {
            const char* old = std::getenv(name);
            // The old value is copied before the change, since the pointer from getenv may not
            // survive setenv. nullopt records that the variable was not set.
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            value ? setenv(name, value, 1) : unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Undone in reverse order, so that if a name is listed twice, the value saved first, the
        // original one, is restored last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1)
                       : unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_DATA_HOME counts only if it is an absolute path and does not name a regular file. Otherwise
// the folder comes from HOME, and with HOME unset or empty from the account's entry in the user
// database. The `home` folder is never created here, so the answer does not depend on its
// existence.
TEST(UserDataDir, FromTheEnvironmentElseTheAccountNeverTheProgramFolder) {
    TempDir tmp;
    const fs::path home = tmp.path() / "home";
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    write_file(tmp.path() / "a_file", "x");
    const struct passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // Copied into a path right away, because getpwuid returns a pointer to static storage that a
    // later lookup may overwrite.
    const fs::path account_home = account->pw_dir;
    // These strings own the text that the const char* fields of the cases point to, so they have
    // to live until the loop is done.
    const std::string file = (tmp.path() / "a_file").string();
    const std::string data_text = data.string();
    const std::string home_text = home.string();
    struct Case {
        const char* name;
        const char* home;
        const char* xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"data home set", home_text.c_str(), data_text.c_str(), data / "hwirodam"},
        {"data home unset", home_text.c_str(), nullptr, home / ".local" / "share" / "hwirodam"},
        {"data home names a file", home_text.c_str(), file.c_str(),
         home / ".local" / "share" / "hwirodam"},
        {"data home relative", home_text.c_str(), "relative/data",
         home / ".local" / "share" / "hwirodam"},
        {"HOME unset: the account's home", nullptr, nullptr,
         account_home / ".local" / "share" / "hwirodam"},
        {"HOME empty and data home a file", "", file.c_str(),
         account_home / ".local" / "share" / "hwirodam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass, so each case starts from the real environment and not from the
        // values of the case before.
        ScopedEnv env({{"HOME", c.home}, {"XDG_DATA_HOME", c.xdg}});
        EXPECT_EQ(user_data_dir("hwirodam"), c.expected);
    }
}

TEST_F(SessionLoggerTest, InstalledCopyNeverWritesBelowTheSystemPrefix) {
    // Run as root the folder could be made and written: the rule must hold
    // by itself, not by missing rights.
    const fs::path installed =
        fs::path("/usr/share") / ("hwirodam-test-" + tmp.path().filename().string());
    ASSERT_FALSE(fs::exists(installed));
    const fs::path log = installed / "session_logs";
    SessionLogger logger = make_logger(GAME, log);
    logger.start();
    logger.increment("correct_actions");
    logger.finish("stopped");
    // The outcome is noted before the cleanup and checked after it, so the folder is removed from
    // /usr even when the test fails. remove_all with an error code does not throw on a file-system
    // error, which would hide the result.
    const bool made = fs::exists(installed);
    std::error_code ec;
    fs::remove_all(installed, ec);
    EXPECT_FALSE(made) << "nothing may appear below /usr";
    // The row must have gone to the fixture's fallback folder, so refusing the system location
    // does not lose the session.
    const Rows rows = python_rows(fallback_file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][7], "1");
}

TEST(SessionLogFiles, SystemLocations) {
    struct Case {
        fs::path dir;
        bool system;
    };
    // Whole path components count, not letters: "/usrlocal" begins with the text "/usr" but is a
    // different folder, and "/tmp/usr" has the name in the wrong place. The prefix itself, "/usr",
    // counts as well. The last case expects the source tree to lie outside the system folders.
    const Case cases[] = {
        {"/usr/share/hwirodam/session_logs", true},
        {"/usr/local/share/hwirodam/session_logs", true},
        {"/usr", true},
        {"/opt/hwirodam/session_logs", true},
        {"/usr/share/../share/hwirodam", true},
        {"/usrlocal/hwirodam", false},
        {"/tmp/usr/share/hwirodam", false},
        {"/home/player/hwirodam/session_logs", false},
        {"/srv/games/hwirodam/session_logs", false},
        {fs::path(HWIRODAM_SOURCE_ROOT) / "shared" / "session_logs", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session_log_files::is_system_location(c.dir), c.system) << c.dir;
    }
}

TEST_F(SessionLoggerTest, KoreanLettersInTheLogPath) {
    const fs::path dir = tmp.path() / fs::u8path("기록 폴더") / fs::u8path("세션");
    SessionLogger logger = make_logger(GAME, dir);
    logger.start();
    logger.increment("correct_actions", 2);
    logger.finish("stopped");
    const Rows rows = python_rows(dir / LOG_NAME);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], header_fields());
    EXPECT_EQ(rows[1][7], "2");
}

// Real processes, released together, each finishing one session on a log
// file that does not exist yet: the header must come first, once, and every
// row must arrive whole. Many small races on fresh files meet the moment of
// creation far more often than one large race does.
TEST_F(SessionLoggerTest, SimultaneousFirstWritesKeepTheHeaderFirst) {
    constexpr int ROUNDS = 10;
    constexpr int WRITERS = 30;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = log_dir() / std::to_string(round);
        // The pipe is a starting gate. It carries no data: the children block in read until every
        // copy of the write end is closed, and then all of them continue at once.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < WRITERS; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child first closes its own copy of the write end. If it kept it, the pipe would
            // stay open and the read below would never return.
            if (pid == 0) {
                ::close(gate[1]);
                char c = 0;
                (void)::read(gate[0], &c, 1);  // returns when the parent closes its end
                SessionLogger logger(GAME, dir, local_wall_clock_now, fallback_dir());
                logger.start();
                // The score identifies the writer, so a lost or doubled row can be recognised
                // afterwards.
                logger.set_metric("score", i);
                // The child then leaves through _exit, which runs no destructors or exit handlers.
                // A normal return would let it carry on with the test and remove the temporary
                // folder that the parent still uses.
                logger.finish("stopped");
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        // Every child must have ended before the file is read, otherwise rows could still be on
        // their way.
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const Rows rows = python_rows(dir / LOG_NAME);
        ASSERT_EQ(rows.size(), WRITERS + 1u);
        EXPECT_EQ(rows[0], header_fields());
        std::set<std::string> scores;
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 12u) << "row " << i;
            EXPECT_EQ(rows[i][0], GAME) << "row " << i;
            scores.insert(rows[i][11]);
        }
        // WRITERS rows with WRITERS different scores mean that none is missing and none was
        // written twice.
        EXPECT_EQ(scores.size(), static_cast<size_t>(WRITERS)) << "every writer's row, once";
        // No private file of a writer is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // No writer may have taken the race for a failed write and sent its row to the fallback log.
    EXPECT_FALSE(fs::exists(fallback_file()));
}

// The row as a value: for each status, the text formed before finishing is
// the bytes the file receives, and the one handed on with the session's id.
TEST_F(SessionLoggerTest, RowTextForEachStatusIsWhatTheFileReceives) {
    for (const auto& [status, name] : SESSION_STATUSES) {
        SCOPED_TRACE(std::string(name));
        TempDir dir;
        SessionLogger logger = make_logger(GAME, dir.path());
        std::vector<FinishedRow> told;
        logger.on_row_written = [&](const FinishedRow& row) { told.push_back(row); };
        EXPECT_EQ(logger.row_text(std::string(name)), std::nullopt) << "no session, no row";
        now = at("2024-05-17 14:20:03");
        logger.start();
        // Copied now, because finish clears the logger's id, as the last check of the loop
        // confirms.
        const std::string id = logger.session_id;
        EXPECT_EQ(id.size(), 32u);
        answer(logger, 12, 2);
        now = at("2024-05-17 14:26:41");
        // The clock already stands at the end time, so this text and the one finish produces have
        // the same ended_at and duration. Moving `now` in between would make them differ.
        const std::optional<std::string> formed = logger.row_text(std::string(name));
        ASSERT_TRUE(formed);
        EXPECT_FALSE(fs::exists(dir.path() / LOG_NAME)) << "forming a row writes nothing";
        // finish takes the enumerator here and a word in most other tests, while row_text was
        // given the word. The bytes have to agree.
        logger.finish(status);
        const std::string header = csv_row(SESSION_COLUMNS);
        EXPECT_EQ(read_file(dir.path() / LOG_NAME), header + *formed);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, *formed);
        EXPECT_EQ(told[0].session_id, id);
        EXPECT_EQ(told[0].file, dir.path() / LOG_NAME);
        const Rows rows = python_rows(dir.path() / LOG_NAME);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][1], name);
        EXPECT_EQ(rows[1][4], "398");
        expect_idle(logger);
        EXPECT_TRUE(logger.session_id.empty());
    }
}

TEST(SessionStatuses, NamesAreTheWordsOfTheStatusColumn) {
    EXPECT_EQ(status_name(SessionStatus::Completed), "completed");
    EXPECT_EQ(status_name(SessionStatus::Stopped), "stopped");
    std::set<std::string_view> names;
    for (const auto& entry : SESSION_STATUSES) {
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), SESSION_STATUSES.size()) << "one word per status";
}

// Ids consist of lower-case hex digits only, and the set would hold fewer than 200 entries if one
// of them came up twice.
TEST(SessionIds, EverySessionGetsItsOwn) {
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = new_session_id();
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

TEST(SessionLoggerDefaults, LogDirIsSessionLogsBesideTheSharedComponent) {
    const fs::path expected = fs::path(HWIRODAM_SOURCE_ROOT) / "shared" / "session_logs";
    EXPECT_EQ(default_session_log_dir().lexically_normal(), expected.lexically_normal());
    // Built with the default folders, which are real ones and not below a temporary folder. The
    // logger is therefore only inspected; starting it would create folders outside the test's
    // reach.
    SessionLogger logger(GAME);
    EXPECT_EQ(logger.log_dir, default_session_log_dir());
    EXPECT_EQ(logger.log_path().filename(), "velnor_33_spaced_retrieval_sessions.csv");
    EXPECT_FALSE(logger.active);
}

}  // namespace
}  // namespace hwirodam

namespace hwirodam::test {
namespace {

TEST(SessionLoggerNotice, ToldWhereEachRowWentAndNothingForADroppedRow) {
    TempDir tmp;
    const fs::path good = tmp.path() / "logs";
    const fs::path fallback = tmp.path() / "fallback";
    std::vector<fs::path> told;
    // Runs one complete session and adds the path from the callback to `told`. The list is shared
    // by all three loggers, so its length after each session shows whether that one was reported.
    const auto session = [&](SessionLogger& logger) {
        logger.on_row_written = [&](const FinishedRow& row) { told.push_back(row.file); };
        logger.start();
        logger.finish("stopped");
    };

    SessionLogger working("g", good, local_wall_clock_now, fallback);
    session(working);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], good / "g_sessions.csv");

    write_file(tmp.path() / "blocker", "x");
    SessionLogger redirected("g", tmp.path() / "blocker" / "logs", local_wall_clock_now, fallback);
    session(redirected);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], fallback / "g_sessions.csv");

    // Both the log folder and the fallback lie below the blocker file, so this row can be saved
    // nowhere and the callback must stay silent.
    SessionLogger lost("g", tmp.path() / "blocker" / "logs", local_wall_clock_now,
                       tmp.path() / "blocker" / "fallback");
    session(lost);
    EXPECT_EQ(told.size(), 2u) << "a dropped row is not reported as written";
}

}  // namespace
}  // namespace hwirodam::test

namespace hwirodam::test {
namespace {

// What the first screen is told at start-up, before any session: where the
// records go and whether rows wait.
TEST(SessionLoggerNotice, AtStartUpSaysWhereTheRecordsGoAndWhatWaits) {
    struct Case {
        const char* name;
        bool folder_takes_no_file;  // a portable copy on a read-only place
        bool rows_wait_for_a_held_log;
        bool elsewhere;
        size_t waiting;
    };
    const Case cases[] = {
        {"own folder writable, nothing waits", false, false, false, 0},
        {"own folder takes no file", true, false, true, 0},
        {"a row waits for the log, which is still not a log", false, true, false, 1},
    };
    // No session is started in this loop: the notice has to be filled in by recover_at_start
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path per_user = tmp.path() / "per_user";
        fs::path dir = tmp.path() / "logs";
        if (c.folder_takes_no_file) {
            write_file(tmp.path() / "blocker", "x");
            dir = tmp.path() / "blocker" / "logs";
        }
        if (c.rows_wait_for_a_held_log) {
            // With a folder in the log's place the waiting row cannot be moved over, so it must
            // still be counted afterwards. The log's own folder is usable, though, so `elsewhere`
            // stays false and the notice still names the log there.
            fs::create_directories(dir / "g_sessions.csv");  // a folder where the log goes
            fs::create_directories(per_user);
            // One row without a header, the form in which rows wait.
            write_file(per_user / "g_pending.csv", "g,stopped,a,b,0,ko,0,0,0,0,0,0\r\n");
        }
        SessionLogger logger("g", dir, local_wall_clock_now, per_user);
        logger.recover_at_start();
        EXPECT_EQ(logger.notice().elsewhere, c.elsewhere);
        EXPECT_EQ(logger.notice().waiting_rows, c.waiting);
        EXPECT_EQ(logger.notice().log_file,
                  c.elsewhere ? per_user / "g_sessions.csv" : dir / "g_sessions.csv");
        // Holds in the case without trouble too, so a serial above 0 does not by itself mean that
        // something is wrong.
        EXPECT_GT(logger.notice().serial, 0);
        // Finding out whether the folder takes files must not leave a probe file behind.
        EXPECT_FALSE(fs::exists(dir / ".g_probe.tmp"));
    }
}

}  // namespace
}  // namespace hwirodam::test
