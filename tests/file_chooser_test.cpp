// The caregiver's file chooser on Linux, through stand-ins for zenity and
// kdialog put first on PATH: each gets its arguments one by one (a path
// with spaces, quotes and "$(...)" arrives as written, nothing run), its
// answer read back, its closing told from its absence; and the game's own
// list of .json files where there is no chooser, newest first.
#include "system/file_chooser.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A program on PATH that writes each argument on a line of `log` and ends
// as `script` says.
void stand_in(const fs::path& bin, const std::string& name, const fs::path& log,
              const std::string& script) {
    const fs::path file = bin / name;
    write_file(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                         log.string() + "'\n" + script + "\n");
    fs::permissions(file, fs::perms::owner_all);
}

class PathSwap {
  public:
    explicit PathSwap(const fs::path& bin) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        setenv("PATH", bin.c_str(), 1);
    }
    ~PathSwap() { setenv("PATH", saved_.c_str(), 1); }
    PathSwap(const PathSwap&) = delete;
    PathSwap& operator=(const PathSwap&) = delete;

  private:
    std::string saved_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return out;
}

TEST(FileChooser, EachChooserGetsItsArgumentsAsTheyAreAndIsAnswered) {
    struct Case {
        const char* what;
        bool zenity;
        const char* zenity_script;
        bool kdialog;
        ChooserKind kind;
        ChosenFile::Status status;
        std::vector<std::string> zenity_args;  // empty: not asked
        std::vector<std::string> kdialog_args;
    };
    const std::string odd = "/tmp/할머니 $(touch pwned) 'q' ;.json";
    const std::vector<std::string> open_args = {"--file-selection", "--title=가져올 파일 고르기",
                                                "--filename=" + odd, "--file-filter=*.json"};
    std::vector<std::string> save_args = open_args;
    save_args.emplace_back("--save");
    save_args.emplace_back("--confirm-overwrite");
    const Case cases[] = {
        {"zenity chooses",
         true,
         "echo '/home/어머니/받은 파일.json'; exit 0",
         false,
         ChooserKind::OPEN,
         ChosenFile::Status::CHOSEN,
         open_args,
         {}},
        {"zenity saves",
         true,
         "echo '/home/어머니/받은 파일.json'; exit 0",
         false,
         ChooserKind::SAVE,
         ChosenFile::Status::CHOSEN,
         save_args,
         {}},
        {"zenity closed",
         true,
         "exit 1",
         true,
         ChooserKind::OPEN,
         ChosenFile::Status::CANCELLED,
         open_args,
         {}},
        {"zenity broken: kdialog",
         true,
         "exit 5",
         true,
         ChooserKind::OPEN,
         ChosenFile::Status::CHOSEN,
         open_args,
         {"--getopenfilename", odd, "*.json", "--title", "가져올 파일 고르기"}},
        {"kdialog alone",
         false,
         "",
         true,
         ChooserKind::SAVE,
         ChosenFile::Status::CHOSEN,
         {},
         {"--getsavefilename", odd, "*.json", "--title", "가져올 파일 고르기"}},
        {"neither", false, "", false, ChooserKind::OPEN, ChosenFile::Status::UNAVAILABLE, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        const fs::path zenity_log = dir.path() / "zenity.txt";
        const fs::path kdialog_log = dir.path() / "kdialog.txt";
        if (c.zenity) stand_in(bin, "zenity", zenity_log, c.zenity_script);
        if (c.kdialog) stand_in(bin, "kdialog", kdialog_log, "echo '/media/usb/가족.json'");
        ChosenFile chosen;
        {
            const PathSwap path(bin);
            chosen = choose_file(c.kind, "가져올 파일 고르기", fs::path(odd));
        }
        EXPECT_EQ(chosen.status, c.status);
        if (c.status == ChosenFile::Status::CHOSEN) {
            EXPECT_EQ(chosen.file, c.kdialog_args.empty() ? fs::path("/home/어머니/받은 파일.json")
                                                          : fs::path("/media/usb/가족.json"));
        }
        EXPECT_EQ(
            fs::exists(zenity_log) ? lines(read_file(zenity_log)) : std::vector<std::string>{},
            c.zenity_args);
        EXPECT_EQ(
            fs::exists(kdialog_log) ? lines(read_file(kdialog_log)) : std::vector<std::string>{},
            c.kdialog_args);
        EXPECT_FALSE(fs::exists("pwned")) << "no shell ran the path";
    }
}

TEST(FileChooser, TheGamesOwnListIsTheJsonFilesOfTheUsualFoldersNewestFirst) {
    TempDir dir;
    const fs::path home = dir.path() / "어머니";
    fs::create_directories(home / "Downloads");
    fs::create_directories(home / "바탕화면");
    fs::create_directories(home / "Documents");
    const auto now = fs::file_time_type::clock::now();
    struct File {
        fs::path path;
        int minutes_ago;
    };
    const File files[] = {
        {home / "Downloads" / "hwirodam-family-2026-12-30.json", 30},
        {home / "Downloads" / "사진.jpg", 1},
        {home / "바탕화면" / "가족 이야기.json", 5},
        {home / "예전.json", 600},
        {home / "Documents" / "깊은 곳.json", 2},
    };
    for (const File& f : files) {
        write_file(f.path, "{}");
        fs::last_write_time(f.path, now - std::chrono::minutes(f.minutes_ago));
    }
    fs::create_directories(home / "Downloads" / "폴더.json");

    const std::vector<fs::path> folders = import_folders(home);
    EXPECT_EQ(folders, (std::vector<fs::path>{home / "Downloads", home / "바탕화면", home}));
    EXPECT_EQ(json_files_in(folders, 6),
              (std::vector<fs::path>{files[2].path, files[0].path, files[3].path}));
    EXPECT_EQ(json_files_in(folders, 2), (std::vector<fs::path>{files[2].path, files[0].path}));
    EXPECT_TRUE(json_files_in({dir.path() / "없는 곳"}, 6).empty());
    EXPECT_TRUE(import_folders(dir.path() / "없는 사람").empty());
}

}  // namespace
}  // namespace hwirodam
