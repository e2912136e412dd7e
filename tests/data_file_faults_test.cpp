// Every file the game reads at start-up, with every kind of fault a person,
// a program or a disk can leave at its path: the real game starts, plays a
// session whose row reaches the log, keeps the damaged thing aside, never
// reads through a link, and tells on the menu whoever can act.
#include "engine_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::EngineHarness;
using test::read_file;
using test::write_file;

// Twelve fields, as the session log has them: status at index 1, 12 right at 7, 2 wrong at 8,
// score 12 at 11. The 398 is the seconds from 14:20:03 to 14:26:41. The closing \r\n belongs to
// the row, so code that adds fields has to cut those two characters first.
const std::string GOOD_ROW =
    "velnor_33_spaced_retrieval,stopped,2024-05-17T14:20:03,2024-05-17T14:26:41,398,ko,0,12,2,0,0,"
    "12\r\n";
// Written to a file beside the game's folders, which the Symlink cases point at. Finding this text
// changed, or inside the session log, would mean the game had gone through the link.
const std::string OUTSIDE = "a file of someone else's, not the game's\r\n";

enum class File { Family, Pending, AnswersPending, Checkpoint, Settings, Resume, Summary };
enum class Fault { Folder, Empty, Damaged, NulBytes, Symlink, Newer };

// No default branch, so a compiler that checks switches can point at a new enumerator without a
// name. The names become parts of test names, so they hold only letters, digits and underscores.
const char* file_name(File f) {
    switch (f) {
        case File::Family:
            return "family";
        case File::Pending:
            return "pending";
        case File::AnswersPending:
            return "answers_pending";
        case File::Checkpoint:
            return "checkpoint";
        case File::Settings:
            return "settings";
        case File::Resume:
            return "resume";
        case File::Summary:
            return "summary";
    }
    return "";
}

const char* fault_name(Fault f) {
    switch (f) {
        case Fault::Folder:
            return "folder";
        case Fault::Empty:
            return "empty";
        case Fault::Damaged:
            return "damaged";
        case Fault::NulBytes:
            return "nul_bytes";
        case Fault::Symlink:
            return "symlink";
        case Fault::Newer:
            return "newer";
    }
    return "";
}

// An aggregate filled by position in cases(), so the order of the fields matters. The last two
// have defaults, and most rows of the table stop after the note.
struct Case {
    File file;
    Fault fault;
    // What the file holds; a folder or a link instead for those faults.
    std::string text;
    // Moved aside (under the path's name with ".damaged").
    bool kept_aside;
    // The menu's line after start-up, up to its path; empty for none.
    std::string note;
    // Rows of the file that reach the log besides the session played.
    int rows_taken = 0;
    // What the aside copy holds when it is not the whole text.
    std::optional<std::string> kept_text = std::nullopt;
};

// These four must match the game's wording to the letter, the space after the colon included,
// because the test cuts the menu line at exactly this length and takes the rest as the path.
const std::string SETTINGS_NOTE = "설정 파일이 손상되어 따로 옮겨 두고 기본 설정으로 합니다: ";
const std::string RESUME_NOTE = "이어서 할 단계를 적은 파일이 손상되어 따로 옮겨 두었습니다: ";
const std::string FAMILY_NOTE = "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다: ";
const std::string ROWS_NOTE = "기록 파일에서 알아볼 수 없는 내용을 따로 옮겨 두었습니다: ";
// The length is given because a plain C string would end at the first NUL: 14 characters, three
// NULs and the closing brace make 18. Change the text and the count must change with it.
const std::string NUL_TEXT = std::string("{\"version\": 1,\0\0\0}", 18);

// One row for each pair of file and fault, 7 times 6 making 42. Folder and Symlink rows leave the
// text empty, since the test builds those itself. An empty file counts as damage for family,
// settings and resume, but is passed over in silence for the two pending files, the checkpoint and
// the summary.
std::vector<Case> cases() {
    // A whole row and then one broken by a NUL, so that the good one must reach the log while only
    // the 36 bytes after it are kept aside.
    const std::string rows_nul =
        GOOD_ROW + std::string("velnor_33_spaced_retrieval,st\0pped\r\n", 36);
    // Cuts the \r\n and adds two fields, giving 14 where the log has 12, as a later layout might.
    const std::string newer_row = GOOD_ROW.substr(0, GOOD_ROW.size() - 2) + ",7,extra\r\n";
    const std::string answer_row =
        "2024-05-17T14:20:03,2024-05-17T14:20:10,1,1,target,built_in,약은 언제?,저녁,1,0,1500\r\n";
    // The good answer row is expected to leave the pending file, so the aside copy holds just the
    // 16 broken bytes. Its rows_taken is still 0, because that counts rows of the session log and
    // not of the answers.
    const std::string answers_nul = answer_row + std::string("2024-05-17\0T14\r\n", 16);
    return {
        {File::Family, Fault::Folder, "", true, FAMILY_NOTE},
        {File::Family, Fault::Empty, "", true, FAMILY_NOTE},
        {File::Family, Fault::Damaged, "{\"format\": \"hwirodam-family-facts\", \"ver", true,
         FAMILY_NOTE},
        {File::Family, Fault::NulBytes, NUL_TEXT, true, FAMILY_NOTE},
        {File::Family, Fault::Symlink, "", true, FAMILY_NOTE},
        // Left for the newer game that wrote it; the caregiver's area says so.
        {File::Family, Fault::Newer, R"({"format": "hwirodam-family-facts", "version": 9})", false,
         ""},
        {File::Pending, Fault::Folder, "", true, ROWS_NOTE},
        {File::Pending, Fault::Empty, "", false, ""},
        {File::Pending, Fault::Damaged, "\x89PNG\r\n\x1a\n\xff\xfe garbage", true, ROWS_NOTE},
        {File::Pending, Fault::NulBytes, rows_nul, true, ROWS_NOTE, 1,
         rows_nul.substr(GOOD_ROW.size())},
        {File::Pending, Fault::Symlink, "", true, ROWS_NOTE},
        {File::Pending, Fault::Newer, GOOD_ROW + newer_row, true, ROWS_NOTE, 1, newer_row},
        {File::AnswersPending, Fault::Folder, "", true, ROWS_NOTE},
        {File::AnswersPending, Fault::Empty, "", false, ""},
        {File::AnswersPending, Fault::Damaged, "=cmd|' /C calc'!A0\r\n", true, ROWS_NOTE},
        {File::AnswersPending, Fault::NulBytes, answers_nul, true, ROWS_NOTE, 0,
         answers_nul.substr(answer_row.size())},
        {File::AnswersPending, Fault::Symlink, "", true, ROWS_NOTE},
        {File::AnswersPending, Fault::Newer,
         answer_row.substr(0, answer_row.size() - 2) + ",a,b,c,d\r\n", true, ROWS_NOTE},
        // A checkpoint is the game's own business: kept aside, nothing said.
        {File::Checkpoint, Fault::Folder, "", true, ""},
        {File::Checkpoint, Fault::Empty, "", false, ""},
        {File::Checkpoint, Fault::Damaged, "game=velnor_33_spaced_retrieval\npid=", true, ""},
        {File::Checkpoint, Fault::NulBytes, std::string("game=\0\0\n", 8), true, ""},
        {File::Checkpoint, Fault::Symlink, "", true, ""},
        {File::Checkpoint, Fault::Newer, "version=2\nwhatever=1\n", true, ""},
        {File::Settings, Fault::Folder, "", true, SETTINGS_NOTE},
        {File::Settings, Fault::Empty, "", true, SETTINGS_NOTE},
        {File::Settings, Fault::Damaged, "{\"version\": 1, \"feedback\": ", true, SETTINGS_NOTE},
        {File::Settings, Fault::NulBytes, NUL_TEXT, true, SETTINGS_NOTE},
        {File::Settings, Fault::Symlink, "", true, SETTINGS_NOTE},
        {File::Settings, Fault::Newer, "{\"version\": 2, \"feedback\": \"slow\"}", true,
         SETTINGS_NOTE},
        {File::Resume, Fault::Folder, "", true, RESUME_NOTE},
        {File::Resume, Fault::Empty, "", true, RESUME_NOTE},
        {File::Resume, Fault::Damaged, "{\"version\": 1, \"next_le", true, RESUME_NOTE},
        {File::Resume, Fault::NulBytes, NUL_TEXT, true, RESUME_NOTE},
        {File::Resume, Fault::Symlink, "", true, RESUME_NOTE},
        {File::Resume, Fault::Newer, "{\"version\": 2, \"next_level\": 3}", true, RESUME_NOTE},
        // Made again from the answers; only what blocks its place is moved.
        {File::Summary, Fault::Folder, "", true, ""},
        {File::Summary, Fault::Empty, "", false, ""},
        {File::Summary, Fault::Damaged, "{\"format\": ", false, ""},
        {File::Summary, Fault::NulBytes, NUL_TEXT, false, ""},
        {File::Summary, Fault::Symlink, "", true, ""},
        {File::Summary, Fault::Newer, "{\"format\": \"hwirodam-answers-summary\", \"version\": 99}",
         false, ""},
    };
}

// GoogleTest finds this by its name and the namespace of Case, and prints a failing parameter as
// "pending newer" instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << file_name(c.file) << " " << fault_name(c.fault);
}

// GoogleTest wants these names unique and without spaces, hence the underscore, as in
// "answers_pending_nul_bytes". They stay unique as long as no pair appears twice in cases().
std::string case_name(const testing::TestParamInfo<Case>& info) {
    return std::string(file_name(info.param.file)) + "_" + fault_name(info.param.fault);
}

class DataFileFaults : public testing::TestWithParam<Case> {};

// A process number no process has.
constexpr const char* DEAD_PID = "2147480001";

// These places must agree with the folders EngineHarness gives the game; otherwise the fault would
// lie where nothing looks and the case would test an untouched start.
fs::path path_of(File file, const fs::path& root) {
    switch (file) {
        case File::Family:
            return root / "family" / "family_facts.json";
        case File::Pending:
            return root / "fallback" / "velnor_33_spaced_retrieval_pending.csv";
        case File::AnswersPending:
            return root / "fallback" / "velnor_33_spaced_retrieval_answers_pending.csv";
        case File::Checkpoint:
            // The process number is part of the name. 2147480001 still fits a signed 32-bit number
            // but lies above the 4194304 that Linux allows at most.
            return root / "fallback" /
                   (std::string("velnor_33_spaced_retrieval.") + DEAD_PID + ".checkpoint");
        case File::Settings:
            return root / "player" / "settings.json";
        case File::Resume:
            return root / "player" / "resume.json";
        case File::Summary:
            return root / "session_logs" / "velnor_33_spaced_retrieval_answers_summary.json";
    }
    return {};
}

// What was set aside for `path`: the one name in its folder that begins
// with its own and holds ".damaged".
std::optional<fs::path> aside_of(const fs::path& path) {
    std::optional<fs::path> found;
    // With the error code, a folder that cannot be opened gives an empty walk, and so no aside
    // copy, instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 matches only at the start of the name. The file itself passes this
        // half but lacks ".damaged", so it is not taken for its own copy.
        if (name.rfind(path.filename().string(), 0) == 0 &&
            name.find(".damaged") != std::string::npos) {
            EXPECT_FALSE(found) << "set aside twice: " << name;
            found = entry.path();
        }
    }
    return found;
}

TEST_P(DataFileFaults, TheGameStartsKeepsItAsideAndSaysSo) {
    const Case& c = GetParam();
    fs::path root;
    fs::path path;
    fs::path outside;
    std::error_code link_error;
    // The harness runs this before it makes the Game, so the fault is already in place when the
    // game first looks. The paths are declared outside because the checks below need them too.
    EngineHarness h([&](EngineOptions& o) {
        o.settings.reset();  // read from the player's folder
        // The log folder sits directly in the harness's temporary folder, so its parent is the
        // root of all the game's folders.
        root = o.log_dir->parent_path();
        path = path_of(c.file, root);
        outside = root / "outside.txt";
        fs::create_directories(path.parent_path());
        write_file(outside, OUTSIDE);
        switch (c.fault) {
            case Fault::Folder:
                // Something inside keeps the folder from being empty, and shows later that it was
                // moved whole.
                fs::create_directories(path / "inside");
                break;
            case Fault::Symlink:
                // A skip in here would only leave the lambda, so the error is carried out and
                // looked at once the harness is built.
                fs::create_symlink(outside, path, link_error);
                break;
            default:
                write_file(path, c.text);
        }
    });
    if (link_error) {
        GTEST_SKIP() << "this system makes no symbolic link: " << link_error.message();
    }
    h.game->recover_sessions();

    // A reference, so it follows later changes of the menu line. Its checks therefore come before
    // the session is played.
    const std::string& note = h.game->renderer().menu_note;
    if (c.note.empty()) {
        EXPECT_EQ(note, "");
    } else {
        EXPECT_EQ(note.substr(0, c.note.size()), c.note) << note;
    }
    // What follows the fixed wording must be exactly the path of the aside copy. u8string gives
    // char8_t, so it is copied into a plain string to be compared.
    if (const std::optional<fs::path> aside = aside_of(path); aside && !c.note.empty()) {
        const std::u8string where = aside->u8string();
        EXPECT_EQ(note.substr(c.note.size()), std::string(where.begin(), where.end()));
    }

    // A session whose row reaches the log, and nothing else is lost or run.
    h.start_and_pass_study();
    h.answer(true);
    h.key(SDLK_ESCAPE);
    // key() only queues the press; this frame handles it and ends the session as "stopped".
    h.frame();
    // Looked up again after the session, so that a copy made while playing, or a second one, is
    // also caught.
    const std::optional<fs::path> aside = aside_of(path);
    EXPECT_EQ(aside.has_value(), c.kept_aside);
    if (aside) {
        switch (c.fault) {
            case Fault::Folder:
                EXPECT_TRUE(fs::is_directory(*aside / "inside"));
                break;
            case Fault::Symlink:
                EXPECT_TRUE(fs::is_symlink(*aside)) << "the link itself, not what it names";
                break;
            default:
                // Where good rows were taken out first, only the rest is expected here; otherwise
                // the text as it was written, byte for byte.
                EXPECT_EQ(read_file(*aside), c.kept_text.value_or(c.text));
        }
    }
    const std::vector<std::vector<std::string>> rows = h.rows();
    // One row for the session just played, plus those recovered: 2 for pending with NUL bytes or a
    // newer row, 1 elsewhere. It must stop here on a mismatch, since back() needs a row.
    ASSERT_EQ(rows.size(), static_cast<size_t>(1 + c.rows_taken));
    EXPECT_EQ(rows.back().at(test::COL_STATUS), "stopped");
    EXPECT_EQ(read_file(outside), OUTSIDE);
    EXPECT_EQ(read_file(h.log_file()).find(OUTSIDE), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "session_logs" / "velnor_33_spaced_retrieval_answers.csv"));
    // Holds for the family file alone; a newer summary also stays in place, but it is made again
    // from the answers.
    if (c.fault == Fault::Newer && !c.kept_aside && c.file == File::Family) {
        EXPECT_EQ(read_file(path), c.text) << "a newer game's file is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryFault, DataFileFaults, testing::ValuesIn(cases()),
                         case_name);

}  // namespace
}  // namespace hwirodam

namespace hwirodam {
namespace {

// Every folder of the game on a disk with no room left: the game starts and
// plays, and the menu says the rows could be stored nowhere.
TEST(DataFileFaultsFullDisk, TheGamePlaysAndTheMenuSaysTheRowsWentNowhere) {
    // The lambda returns everything it saw as one string, "note at start|screen|note at end", and
    // the comparison is made outside. No value at all means the file system could not be set up.
    const std::optional<std::string> seen = test::on_full_file_system(
        [](const fs::path&) { return std::string(); },
        [](const fs::path& mount) {
            EngineHarness h([&](EngineOptions& o) {
                // Each folder is moved onto the full disk, the fallback too; left in the harness's
                // temporary folder, it would still have room for the rows.
                o.log_dir = mount / "session_logs";
                o.log_fallback_dir = mount / "fallback";
                o.player_data_dir = mount / "player";
                o.family_file = mount / "family" / "family_facts.json";
                o.settings.reset();
            });
            h.game->recover_sessions();
            std::string out = h.game->renderer().menu_note + "|";
            h.start_and_pass_study();
            h.answer(true);
            h.key(SDLK_ESCAPE);
            h.frame();
            out += h.game->run_state().state == GameState::MENU ? "menu|" : "elsewhere|";
            return out + h.game->renderer().menu_note;
        });
    if (!seen) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    // The empty first part says that a full disk alone brings no note at start-up; the message
    // appears only after a session has ended and the game is back at the menu.
    EXPECT_EQ(*seen,
              "|menu|기록을 저장할 곳이 없어 저장하지 못했습니다. 저장 공간이 가득 찼는지 확인해 "
              "주세요.");
}

}  // namespace
}  // namespace hwirodam
