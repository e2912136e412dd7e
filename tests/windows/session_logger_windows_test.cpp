// The session log on Windows: the exact bytes of header and rows, Korean
// letters in the path, an installed copy under Program Files logging per
// user, a file another program holds open, and local time from the C runtime.
#include "session_log_files.h"
#include "shared_session_logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::GAME;
using test::HEADER;
using test::LOG_NAME;
using test::read_file;
using test::TempDir;
using test::write_file;

// Builds the reading from midnight of the date plus the time of day, with no time zone involved,
// so the rows show the same digits on any machine. The year type is written in full because the
// parameter hides its short name.
LocalTime at(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) +
           seconds(second);
}

// Asks the shell for the folder, since its place differs between machines. If the call fails the
// test is marked as failed, and a null pointer becomes an empty path because a path cannot be
// built from null.
fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)));
    fs::path result(path != nullptr ? path : L"");
    // The shell allocates the string and the caller has to free it. The path has its own copy by
    // now, and freeing null does nothing.
    CoTaskMemFree(path);
    return result;
}

struct Session {
    LocalTime start, end;
    std::string status;
    int correct, wrong;
};

// Plays one session through a logger whose clock reads now, so now must be set before start and
// again before finish. The score follows the right answers: 12 of them leave it at 12, and wrong
// ones do not touch it.
void play(SessionLogger& logger, LocalTime& now, const Session& s) {
    now = s.start;
    logger.start();
    for (int i = 0; i < s.correct; ++i) {
        logger.increment("correct_actions");
        logger.set_metric("score", i + 1);
    }
    for (int i = 0; i < s.wrong; ++i) {
        logger.increment("wrong_actions");
    }
    now = s.end;
    logger.finish(s.status);
}

TEST(WindowsSessionLog, HeaderOnceThenOneRowPerSessionInKoreanFolders) {
    struct Case {
        const char* folder;  // UTF-8
    };
    // The folder names are UTF-8 and go through u8path, because a plain narrow string would be
    // read in the system's code page. The second one also has two levels that do not exist yet.
    const Case cases[] = {{"logs"}, {"기록 폴더/세션"}, {"할머니의 휘로담 기록"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir tmp;
        const fs::path dir = tmp.path() / fs::u8path(c.folder);
        LocalTime now{};
        SessionLogger logger(
            GAME, dir, [&] { return now; }, tmp.path() / "fallback");
        // 14:20:03 to 14:26:41 is 398 s, and 15:00:00 to 15:42:07 is 42 * 60 + 7 = 2527 s. Both
        // sessions use one logger, so the second row also shows that the counters began again at
        // zero.
        play(logger, now,
             {at(2024, 5, 17, 14, 20, 3), at(2024, 5, 17, 14, 26, 41), "stopped", 12, 2});
        play(logger, now,
             {at(2024, 5, 17, 15, 0, 0), at(2024, 5, 17, 15, 42, 7), "completed", 200, 40});
        EXPECT_EQ(read_file(dir / LOG_NAME),
                  HEADER +
                      "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:26:41,"
                      "398,ko,0,12,2,0,0,12\r\n"
                      "velnor_33_spaced_retrieval,completed,2024-05-17T15:00:00,"
                      "2024-05-17T15:42:07,2527,ko,0,200,40,0,0,200\r\n");
        EXPECT_FALSE(fs::exists(tmp.path() / "fallback"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "no private file is left beside the log";
    }
}

// An empty file that already exists is taken as it is: the whole content afterwards is one row,
// without a header in front.
TEST(WindowsSessionLog, ExistingEmptyFileGetsOnlyTheRow) {
    TempDir tmp;
    write_file(tmp.path() / LOG_NAME, "");
    LocalTime now = at(2024, 1, 2, 10, 0, 0);
    SessionLogger logger(
        GAME, tmp.path(), [&] { return now; }, tmp.path() / "fallback");
    logger.start();
    logger.finish("stopped");
    EXPECT_EQ(read_file(tmp.path() / LOG_NAME),
              "velnor_33_spaced_retrieval,stopped,2024-01-02T10:00:00,2024-01-02T10:00:00,0,ko,0,"
              "0,0,0,0,0\r\n");
}

TEST(WindowsSessionLog, InstalledCopyUnderProgramFilesLogsPerUser) {
    const fs::path installed = known_folder(FOLDERID_ProgramFiles) / L"HwirodamLogTest";
    // The folder is removed with everything in it further down, so the test must stop here if it
    // was there before.
    ASSERT_FALSE(fs::exists(installed));
    TempDir tmp;
    LocalTime now = at(2024, 1, 2, 10, 0, 0);
    SessionLogger logger(
        GAME, installed / L"session_logs", [&] { return now; }, tmp.path() / fs::u8path("사용자"));
    logger.start();
    logger.increment("correct_actions");
    logger.finish("stopped");
    // Noted before the clean-up and checked after it, so the folder is gone even when the check
    // fails. The error code keeps a failed removal from throwing.
    const bool made = fs::exists(installed);
    std::error_code ec;
    fs::remove_all(installed, ec);
    EXPECT_FALSE(made) << "nothing may appear in Program Files";
    // The row lands in the fallback folder, which the logger had to create, complete with header.
    // Its score is 0 although one answer was right, because increment changes only the counter it
    // names.
    EXPECT_EQ(read_file(tmp.path() / fs::u8path("사용자") / LOG_NAME),
              HEADER +
                  "velnor_33_spaced_retrieval,stopped,2024-01-02T10:00:00,2024-01-02T10:00:00,0,"
                  "ko,0,1,0,0,0,0\r\n");
}

TEST(WindowsSessionLog, DefaultFallbackIsTheRoamingAppDataFolder) {
    // A log folder below a file can never be made: the row goes per user.
    TempDir tmp;
    write_file(tmp.path() / "blocker", "x");
    const fs::path per_user = known_folder(FOLDERID_RoamingAppData) / L"hwirodam" / L"session_logs";
    std::error_code ec;
    // This test writes to the real per-user folder, not a temporary one. An earlier log there
    // would add to the exact content compared below, so it is removed first and again at the end;
    // a missing file is no error.
    fs::remove(per_user / LOG_NAME, ec);
    LocalTime now = at(2024, 1, 2, 10, 0, 0);
    // With no fallback given, the logger finds the per-user folder itself, and the last argument
    // names the folder under the roaming data.
    SessionLogger logger(
        GAME, tmp.path() / "blocker" / "logs", [&] { return now; }, std::nullopt, "hwirodam");
    std::vector<fs::path> told;
    logger.on_row_written = [&](const FinishedRow& row) { told.push_back(row.file); };
    logger.start();
    logger.finish("stopped");
    ASSERT_EQ(told.size(), 1u);
    // Compares the files themselves and not the spelling of their paths. The size is asserted
    // above because told[0] needs an entry.
    EXPECT_TRUE(fs::equivalent(told[0], per_user / LOG_NAME));
    EXPECT_EQ(read_file(per_user / LOG_NAME),
              HEADER +
                  "velnor_33_spaced_retrieval,stopped,2024-01-02T10:00:00,2024-01-02T10:00:00,0,"
                  "ko,0,0,0,0,0,0\r\n");
    fs::remove(per_user / LOG_NAME, ec);
}

TEST(WindowsSessionLog, FileOpenInAnotherProgramStillTakesTheRow) {
    // A spreadsheet that has the log open for reading must not cost a row.
    TempDir tmp;
    write_file(tmp.path() / LOG_NAME, HEADER);
    // This reader shares writing too, so Windows lets the logger open the file for writing while
    // the handle is open.
    HANDLE reader = CreateFileW((tmp.path() / LOG_NAME).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    LocalTime now = at(2024, 1, 2, 10, 0, 0);
    SessionLogger logger(
        GAME, tmp.path(), [&] { return now; }, tmp.path() / "fallback");
    logger.start();
    logger.finish("stopped");
    CloseHandle(reader);
    EXPECT_EQ(read_file(tmp.path() / LOG_NAME),
              HEADER +
                  "velnor_33_spaced_retrieval,stopped,2024-01-02T10:00:00,2024-01-02T10:00:00,0,"
                  "ko,0,0,0,0,0,0\r\n");
}

TEST(WindowsSessionLog, FileHeldWithReadShareOnlyKeepsTheRowWaitingUntilReleased) {
    // A spreadsheet program holding the log with read sharing only: the
    // row waits per user, and the next session's end appends it first.
    TempDir tmp;
    write_file(tmp.path() / LOG_NAME, HEADER);
    // Without write sharing, Windows refuses every attempt to open the log for writing until this
    // handle is closed.
    HANDLE reader = CreateFileW((tmp.path() / LOG_NAME).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    LocalTime now = at(2024, 1, 2, 10, 0, 0);
    const fs::path per_user = tmp.path() / "per_user";
    SessionLogger logger(
        GAME, tmp.path(), [&] { return now; }, per_user);
    logger.start();
    logger.increment("correct_actions");
    logger.finish("stopped");
    const std::string first =
        "velnor_33_spaced_retrieval,stopped,2024-01-02T10:00:00,2024-01-02T10:00:00,0,ko,0,1,0,0,"
        "0,0\r\n";
    // The waiting row is kept without a header, ready to be appended as it is. The notice names
    // the log it is meant for, not the file it waits in.
    EXPECT_EQ(read_file(per_user / (GAME + "_pending.csv")), first);
    EXPECT_EQ(logger.notice().waiting_rows, 1u);
    EXPECT_EQ(logger.notice().log_file, tmp.path() / LOG_NAME);
    EXPECT_FALSE(fs::exists(per_user / LOG_NAME)) << "the records are never split";
    CloseHandle(reader);
    // Letting go of the file does not move the row by itself; the log still holds only its header
    // until a session ends.
    EXPECT_EQ(read_file(tmp.path() / LOG_NAME), HEADER);

    // An hour later, so the two rows can be told apart and the comparison shows that the older one
    // comes first. Afterwards the waiting file is gone, so the row cannot be appended twice.
    now = at(2024, 1, 2, 11, 0, 0);
    logger.start();
    logger.finish("completed");
    EXPECT_EQ(read_file(tmp.path() / LOG_NAME),
              HEADER + first +
                  "velnor_33_spaced_retrieval,completed,2024-01-02T11:00:00,2024-01-02T11:00:00,0,"
                  "ko,0,0,0,0,0,0\r\n");
    EXPECT_FALSE(fs::exists(per_user / (GAME + "_pending.csv")));
    EXPECT_EQ(logger.notice().waiting_rows, 0u);
}

TEST(WindowsSessionLog, SystemLocations) {
    struct Case {
        fs::path dir;
        bool system;
    };
    const fs::path program_files = known_folder(FOLDERID_ProgramFiles);
    const fs::path windows = known_folder(FOLDERID_Windows);
    TempDir tmp;
    // The path with ".." leads back into Program Files and has to be resolved before it is judged.
    // "Program Files Old" begins with the same letters but is another folder, so comparing text
    // prefixes without regard to folder names would get it wrong.
    const Case cases[] = {
        {program_files / L"Hwirodam" / L"session_logs", true},
        {program_files, true},
        {fs::path(program_files.wstring() + L"\\..\\Program Files\\Hwirodam"), true},
        {windows / L"Temp" / L"x", true},
        {fs::path(program_files.wstring() + L" Old") / L"Hwirodam", false},
        {known_folder(FOLDERID_RoamingAppData) / L"hwirodam", false},
        {tmp.path() / fs::u8path("휘로담"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session_log_files::is_system_location(c.dir), c.system) << c.dir.string();
    }
}

TEST(WindowsLocalClock, FollowsTheCRuntimeTimeZone) {
    // The C runtime reads TZ: Korea is nine hours ahead of UTC, all year.
    _putenv_s("TZ", "KST-9");
    _tzset();
    // The two clocks are read one after the other, so their difference misses nine hours by a tiny
    // amount; rounding to minutes removes it.
    const auto shift = std::chrono::round<std::chrono::minutes>(local_wall_clock_now() -
                                                                std::chrono::system_clock::now());
    // An empty value removes TZ again. This comes before the check, so later tests get the usual
    // zone back even if it fails.
    _putenv_s("TZ", "");
    _tzset();
    EXPECT_EQ(shift, std::chrono::hours(9));
}

}  // namespace
}  // namespace hwirodam
