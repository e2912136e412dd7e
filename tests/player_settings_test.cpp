// The player's settings and the point a stopped run goes on from, as files:
// written atomically, read back by Python's json module, damaged files give
// the defaults and stay as they were until the player saves.
#include "settings/player_settings.h"
#include "settings/resume_point.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;

// Builds the 3 * 2 * 2 = 12 different records, with ask changing fastest. No two are equal, so
// when they are saved one after another to the same path, a save that left the previous record in
// place would be caught.
std::vector<PlayerSettings> every_settings() {
    std::vector<PlayerSettings> all;
    for (FeedbackPace pace :
         {FeedbackPace::Brief, FeedbackPace::Slow, FeedbackPace::UntilPressed}) {
        for (bool show : {false, true}) {
            for (bool ask : {false, true}) {
                all.push_back(PlayerSettings{pace, show, ask});
            }
        }
    }
    return all;
}

// Pins down what PlayerSettings{} means. The tests below compare against it for missing, damaged
// and partial records.
TEST(PlayerSettingsFile, DefaultsAreTheGameWithoutSettings) {
    const PlayerSettings defaults;
    EXPECT_EQ(defaults.feedback, FeedbackPace::Brief);
    EXPECT_FALSE(defaults.show_answer_after_miss);
    EXPECT_FALSE(defaults.ask_again_after_miss);
}

TEST(PlayerSettingsFile, EverySettingIsSavedAndReadBackByPythonAndTheGame) {
    TempDir dir;
    // None of the three folders exists yet, so the first save has to create them. The later saves
    // replace a record that is already there.
    const fs::path file = dir.path() / "folder" / "not" / "there" / PLAYER_SETTINGS_FILE;
    for (const PlayerSettings& s : every_settings()) {
        ASSERT_TRUE(save_player_settings(file, s));
        const LoadedSettings back = load_player_settings(file);
        EXPECT_FALSE(back.damaged);
        EXPECT_EQ(back.settings, s);
        // An independent reader sees the same record.
        const std::string seen = run_python(
            "import json, sys\n"
            "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
            "print(d['version'], d['feedback'], d['show_answer_after_miss'], "
            "d['ask_again_after_miss'])\n",
            {file.string()});
        const char* pace = s.feedback == FeedbackPace::Brief  ? "brief"
                           : s.feedback == FeedbackPace::Slow ? "slow"
                                                              : "until_pressed";
        // Python prints JSON booleans as True and False, hence the capitals. Slow, true, false has
        // to come out as "1 slow True False" and a line end.
        const std::string expected = std::string("1 ") + pace + " " +
                                     (s.show_answer_after_miss ? "True" : "False") + " " +
                                     (s.ask_again_after_miss ? "True" : "False") + "\n";
        EXPECT_EQ(seen, expected);
        // Nothing but the record is left in the folder.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{PLAYER_SETTINGS_FILE});
    }
}

TEST(PlayerSettingsFile, AMissingFileGivesTheDefaultsAndWritesNothing) {
    TempDir dir;
    const fs::path file = dir.path() / PLAYER_SETTINGS_FILE;
    const LoadedSettings loaded = load_player_settings(file);
    EXPECT_EQ(loaded.settings, PlayerSettings{});
    EXPECT_FALSE(loaded.damaged);
    EXPECT_FALSE(fs::exists(file));
}

TEST(PlayerSettingsFile, ADamagedFileGivesTheDefaultsAndStaysUntilASave) {
    // 70 * 1024 = 71680 spaces, put before the closing brace of the last case. JSON allows blanks
    // there and the rest of that record is valid, so only its length can make it count as damaged.
    const std::string big(std::size_t{70} * 1024, ' ');
    // A readable "slow" beside a missing, newer or quoted version must not be taken over: the
    // whole record falls back to the defaults. The four-byte case passes its length because it
    // holds a NUL, at which a plain C string would end after two bytes.
    const std::vector<std::string> damaged = {
        "",
        "{",
        "[]",
        "null",
        "{\"feedback\": \"slow\"}",
        "{\"version\": 2, \"feedback\": \"slow\"}",
        "{\"version\": \"1\", \"feedback\": \"slow\"}",
        "{\"version\": 1.5}",
        "{\"version\": 1, \"feedback\": \"fast\"}",
        "{\"version\": 1, \"feedback\": 2}",
        "{\"version\": 1, \"show_answer_after_miss\": \"yes\"}",
        "{\"version\": 1, \"ask_again_after_miss\": 1}",
        std::string("\xff\xfe\x00\x01", 4),
        "{\"version\": 1, \"feedback\": \"slow\"" + big + "}",
    };
    for (const std::string& text : damaged) {
        // Cut to 60 characters so that a failure in the oversized case doesn't print all its
        // blanks.
        SCOPED_TRACE(text.substr(0, 60));
        // A new folder for each text, so that no copy from an earlier case is there when the exact
        // name settings.json.damaged is expected.
        TempDir dir;
        const fs::path file = dir.path() / PLAYER_SETTINGS_FILE;
        write_file(file, text);
        const LoadedSettings loaded = load_player_settings(file);
        EXPECT_TRUE(loaded.damaged);
        EXPECT_EQ(loaded.settings, PlayerSettings{});
        ASSERT_TRUE(loaded.kept_aside.has_value());
        EXPECT_EQ(loaded.kept_aside->filename(), "settings.json.damaged");
        EXPECT_EQ(read_file(*loaded.kept_aside), text) << "the file is kept as it was, aside";
        // Loading moves the damaged file away instead of copying it, which leaves the path free
        // for the save below.
        EXPECT_FALSE(fs::exists(file));

        // Differs from the defaults in two fields, so a load that fell back to them could not pass
        // for the saved record.
        const PlayerSettings chosen{FeedbackPace::UntilPressed, true, false};
        ASSERT_TRUE(save_player_settings(file, chosen));
        EXPECT_EQ(load_player_settings(file).settings, chosen);
        EXPECT_FALSE(load_player_settings(file).damaged);
        EXPECT_EQ(read_file(*loaded.kept_aside), text) << "a save never writes over the copy";
    }
}

TEST(PlayerSettingsFile, FieldsLeftOutKeepTheirDefaultsAndUnknownOnesAreIgnored) {
    // These texts go straight to the parser, with no file involved. Only the version is required:
    // in the last case ask_again_after_miss is taken, the pace stays Brief and "colour" does not
    // spoil the record.
    const struct {
        std::string text;
        PlayerSettings expected;
    } cases[] = {
        {"{\"version\": 1}", PlayerSettings{}},
        {"{\"version\": 1, \"feedback\": \"slow\"}",
         PlayerSettings{FeedbackPace::Slow, false, false}},
        {"{\"version\": 1, \"ask_again_after_miss\": true, \"colour\": \"red\"}",
         PlayerSettings{FeedbackPace::Brief, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PlayerSettings> parsed = parse_player_settings(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
    }
}

TEST(PlayerSettingsFile, AFailedSaveKeepsTheOldRecord) {
    TempDir dir;
    const fs::path file = dir.path() / PLAYER_SETTINGS_FILE;
    const PlayerSettings old{FeedbackPace::Slow, false, true};
    // A folder at the record's path takes no rename: nothing can be written.
    ASSERT_TRUE(save_player_settings(file, old));
    const fs::path blocked = dir.path() / "blocked.json";
    // The inner folder keeps blocked.json from being empty, so a plain remove could not clear the
    // way for the record either. That it is still there shows the failed save left the folder
    // alone.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(save_player_settings(blocked, PlayerSettings{}));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // On a full disk the old record stays whole, and no temporary file is left.
    const std::optional<std::string> full = test::on_full_file_system(
        [&](const fs::path& mount) {
            return save_player_settings(mount / PLAYER_SETTINGS_FILE, old) ? "" : "no";
        },
        [&](const fs::path& mount) {
            // Unlike both old and the defaults. As old is not the defaults either, " old" cannot
            // come from a load that fell back.
            const PlayerSettings next{FeedbackPace::UntilPressed, true, true};
            std::string out =
                save_player_settings(mount / PLAYER_SETTINGS_FILE, next) ? "saved" : "refused";
            out += load_player_settings(mount / PLAYER_SETTINGS_FILE).settings == old ? " old"
                                                                                      : " other";
            for (const auto& entry : fs::directory_iterator(mount)) {
                out += " " + entry.path().filename().string();
            }
            return out;
        });
    // Only the full-disk part is skipped; the checks on the blocked path have already run.
    if (!full) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    // Word by word: the save returned false, the old record still loads, and the folder lists just
    // filler and settings.json. A temporary file left behind would add another name.
    EXPECT_EQ(*full, "refused old filler settings.json") << *full;
}

TEST(ResumePointFile, LevelsOfARunThatCanGoOnRoundTripAndOthersGiveNothing) {
    TempDir dir;
    const fs::path file = dir.path() / RESUME_POINT_FILE;
    // 1 to 19 are the levels a run can go on from; 0 and 20, the nearest values outside, are among
    // the refused texts below.
    for (int level = 1; level <= 19; ++level) {
        ASSERT_TRUE(save_resume_point(file, ResumePoint{level}));
        EXPECT_EQ(load_resume_point(file).point, ResumePoint{level});
        EXPECT_EQ(run_python("import json, sys\n"
                             "print(json.load(open(sys.argv[1]))['next_level'])\n",
                             {file.string()}),
                  std::to_string(level) + "\n");
    }
    for (const char* text :
         {"{\"version\": 1, \"next_level\": 0}", "{\"version\": 1, \"next_level\": 20}",
          "{\"version\": 1, \"next_level\": -3}", "{\"version\": 2, \"next_level\": 3}",
          "{\"next_level\": 3}", "3", ""}) {
        SCOPED_TRACE(text);
        write_file(file, text);
        const LoadedResumePoint loaded = load_resume_point(file);
        EXPECT_EQ(loaded.point, std::nullopt);
        EXPECT_TRUE(loaded.damaged);
        ASSERT_TRUE(loaded.kept_aside.has_value());
        EXPECT_EQ(read_file(*loaded.kept_aside), text);
        // The cases share one folder, so the copy is removed before the next text is written and
        // set aside.
        fs::remove(*loaded.kept_aside);
    }
    ASSERT_TRUE(save_resume_point(file, ResumePoint{4}));
    // Saving no point deletes the file. Level 4 is stored first so that there is something to
    // delete.
    ASSERT_TRUE(save_resume_point(file, std::nullopt));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(load_resume_point(file).point, std::nullopt);
    EXPECT_FALSE(load_resume_point(file).damaged) << "no point is not a damaged one";
}

}  // namespace
}  // namespace hwirodam::test
