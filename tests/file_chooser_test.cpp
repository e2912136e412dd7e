// The caregiver's file chooser on Linux: the desktop portal first, through
// a stand-in on a session bus of the test's own (the request as sent, the
// chosen file's URI read back, a cancel, no bus, no portal, one that refuses
// or never answers); stand-ins for zenity and kdialog put first on PATH:
// each gets its arguments one by one (a path with spaces, quotes and
// "$(...)" arrives as written, nothing run), its answer read back, its
// closing told from its absence; and the game's own list of .json files
// where there is no chooser, newest first.
#include "system/file_chooser.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifdef HWIRODAM_TEST_PORTAL_STAND_IN
#include "system/file_chooser_portal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <optional>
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
    // The redirect creates and truncates the log even when there are no arguments, so the file's
    // mere existence shows that the program ran. printf with '%s\n' writes backslashes and percent
    // signs unchanged. The log's path stands inside single quotes and so must not hold one itself.
    write_file(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                         log.string() + "'\n" + script + "\n");
    // write_file makes a plain file; without the execute bit the search through PATH would not run
    // it.
    fs::permissions(file, fs::perms::owner_all);
}

// An environment variable set (or unset) for the scope's length.
class EnvSwap {
  public:
    EnvSwap(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied before setenv or unsetenv, since either may invalidate the
        // pointer getenv gave.
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvSwap() {
        // An empty saved_ means the variable was not set at all, so it is unset again. One that
        // was set but empty comes back as empty.
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, perhaps in the middle of another swap.
    EnvSwap(const EnvSwap&) = delete;
    EnvSwap& operator=(const EnvSwap&) = delete;

  private:
    // Kept as a bare pointer, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

class PathSwap {
  public:
    explicit PathSwap(const fs::path& bin) : path_("PATH", bin.string()) {}

  private:
    EnvSwap path_;
};

// No session bus: the desktop's own portal is never asked by these tests.
class NoBus {
  public:
    explicit NoBus(const fs::path& dir)
        : address_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()),
          runtime_("XDG_RUNTIME_DIR", std::nullopt) {}

  private:
    EnvSwap address_;
    // A user's session bus conventionally sits at $XDG_RUNTIME_DIR/bus. Unsetting the variable
    // closes that way round the dead address above.
    EnvSwap runtime_;
};

// Takes the text up to each newline; whatever follows the last newline is dropped. "a\nb\n" gives
// {a, b}, while "a\nb" gives {a}. Empty text gives an empty list, the same as the tests use for a
// log that does not exist.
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
    // Space, $(...), single quotes and the semicolon all mean something to a shell, so a command
    // line joined into one string would split or run the path. The file itself is never made; it
    // is just the name offered.
    const std::string odd = "/tmp/할머니 $(touch pwned) 'q' ;.json";
    // Title, path and filter are joined to their options with "=", so each stays a single argument
    // whatever spaces it holds.
    const std::vector<std::string> open_args = {"--file-selection", "--title=가져올 파일 고르기",
                                                "--filename=" + odd, "--file-filter=*.json"};
    // The lists are compared element by element, so the two save options have to come last and in
    // this order.
    std::vector<std::string> save_args = open_args;
    save_args.emplace_back("--save");
    save_args.emplace_back("--confirm-overwrite");
    // "zenity closed" puts a working kdialog on PATH and expects it not to be asked: exit status 1
    // is the user's answer and ends the search. Exit status 5 is taken as a failure, so there
    // kdialog is asked with the same path and title.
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
        // A new folder for each row, so a log left by the row before cannot pass for this one's.
        TempDir dir;
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        const fs::path zenity_log = dir.path() / "zenity.txt";
        const fs::path kdialog_log = dir.path() / "kdialog.txt";
        if (c.zenity) stand_in(bin, "zenity", zenity_log, c.zenity_script);
        if (c.kdialog) stand_in(bin, "kdialog", kdialog_log, "echo '/media/usb/가족.json'");
        ChosenFile chosen;
        {
            // The swaps last for the call alone; PATH and the bus address are back before the
            // checks below run.
            const PathSwap path(bin);
            const NoBus no_bus(dir.path());
            chosen = choose_file(c.kind, "가져올 파일 고르기", fs::path(odd));
        }
        EXPECT_EQ(chosen.status, c.status);
        if (c.status == ChosenFile::Status::CHOSEN) {
            EXPECT_EQ(chosen.file, c.kdialog_args.empty() ? fs::path("/home/어머니/받은 파일.json")
                                                          : fs::path("/media/usb/가족.json"));
        }
        // A log that is missing reads as an empty list, which is how the table says "not asked".
        EXPECT_EQ(
            fs::exists(zenity_log) ? lines(read_file(zenity_log)) : std::vector<std::string>{},
            c.zenity_args);
        EXPECT_EQ(
            fs::exists(kdialog_log) ? lines(read_file(kdialog_log)) : std::vector<std::string>{},
            c.kdialog_args);
        // The name is relative, so it is looked for in the working directory, which a child
        // process inherits and where "touch pwned" would have left it.
        EXPECT_FALSE(fs::exists("pwned")) << "no shell ran the path";
    }
}

#ifdef HWIRODAM_TEST_PORTAL_STAND_IN

// A program of the test's own, its standard output read a line at a time,
// ended with the test.
class Child {
  public:
    // The arguments are taken by value because argv wants writable char pointers, and these
    // strings stay alive until the spawn is done. The list must end in a null pointer. args must
    // hold at least the program's name, which is looked up through PATH.
    explicit Child(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        // With no pipe, pid_ and out_ both stay -1: line() returns an empty string and the
        // destructor has nothing to end or close.
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the pipe's write end becomes standard output, and the read end, which
        // belongs to the test, is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // posix_spawnp reports failure by returning an error number, and pid_ may then hold
        // anything, so it is set back to -1 for the destructor's check.
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        // The parent's copy of the write end is closed next. Were it left open, line() would wait
        // forever on a child that ended without writing, as the pipe would not reach its end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        // kill with 0 or -1 would signal a whole group of processes, or every one it may, so just
        // a real process number gets through.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waiting reaps the child, so no zombie is left and it is gone before the caller goes
            // on. This blocks until the child ends, so the program must give way to SIGTERM.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line it writes; empty when it ended first.
    std::string line() {
        // One byte is read at a time so that nothing past the newline is taken, and the next call
        // starts at the next line. The call blocks until a newline or the end of the pipe. An
        // empty line and an ended child both give an empty string.
        std::string text;
        char c = 0;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') text.push_back(c);
        return text;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A session bus of the test's own, with nothing on it that it did not start.
class PrivateBus {
  public:
    // Reading the first line waits for the daemon to print its address, so a client can connect
    // once this returns. The address is empty if the daemon did not start or ended first, and the
    // caller has to check for that.
    explicit PrivateBus(const fs::path& dir) : config_(write_config(dir)), daemon_(command()) {
        address_ = daemon_.line();
    }
    const std::string& address() const { return address_; }

  private:
    static fs::path write_config(const fs::path& dir) {
        const fs::path file = dir / "bus.conf";
        write_file(file,
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:dir=" +
                       dir.string() +
                       "</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n");
        return file;
    }
    // Descriptor 1 is the pipe that Child reads, so the address arrives through line(). With
    // --nofork the process spawned is the daemon itself, and Child's SIGTERM reaches it.
    std::vector<std::string> command() const {
        return {"dbus-daemon", "--config-file=" + config_.string(), "--nofork",
                "--print-address=1"};
    }

    // Members are initialised in the order declared: command() reads config_, so config_ has to
    // stay above daemon_.
    fs::path config_;
    Child daemon_;
    std::string address_;
};

TEST(FileChooserPortal, FileUrisAreDecodedToThePathsTheyName) {
    const struct {
        const char* uri;
        std::optional<fs::path> path;
    } cases[] = {
        {"file:///tmp/%ED%95%A0%EB%A8%B8%EB%8B%88%20$(touch%20pwned)%20'q'%20%3B.json",
         fs::path("/tmp/할머니 $(touch pwned) 'q' ;.json")},
        {"file:///home/어머니/가족.json", fs::path("/home/어머니/가족.json")},
        {"FILE://localhost/a%2fb.json", fs::path("/a/b.json")},
        {"file:///100%25.json", fs::path("/100%.json")},
        {"file://elsewhere/x.json", std::nullopt},
        {"sftp:///x.json", std::nullopt},
        {"file:///x%2.json", std::nullopt},
        {"file:///x%zz.json", std::nullopt},
        {"file:///x%00.json", std::nullopt},
        {"file:///x.json%2", std::nullopt},
        {"file://", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(path_from_file_uri(c.uri), c.path);
    }
}

// Covers where the search stops. A choice or a cancel from the portal is final; a refusal,
// silence, no portal or no bus passes the question on to zenity.
TEST(FileChooserPortal, ThePortalIsAskedFirstAndWithoutItTheNextChooser) {
    enum class Bus { Own, None };
    struct Case {
        const char* what;
        Bus bus;
        // The stand-in portal's mode and the URI it answers; none: not started.
        const char* portal;
        const char* uri;
        ChooserKind kind;
        ChosenFile::Status status;
        std::optional<fs::path> file;
        // What the portal was sent, one field a line; empty: nothing.
        std::vector<std::string> request;
        // Kept apart from request, as a portal that refuses or stays silent has been sent the
        // request and zenity is asked as well.
        bool zenity_asked;
    };
    const std::string odd = "/tmp/할머니 $(touch pwned) 'q' ;.json";
    // The folder is the parent of the path offered. In the portal's filters 0 marks a file name
    // pattern and 1 a MIME type.
    const std::vector<std::string> open_request = {
        "method=OpenFile",
        "parent_window=",
        "title=가져올 파일 고르기",
        "modal=true",
        "filters=JSON (*.json):0:*.json,1:application/json",
        "current_folder=/tmp",
    };
    std::vector<std::string> photo_request = open_request;
    // Index 4 is the filters line and index 0 below is the method, so a change in the order of
    // open_request has to be followed in both places.
    photo_request[4] =
        "filters=JPEG, PNG, WebP:0:*.jpg,0:*.jpeg,0:*.png,0:*.webp,1:image/jpeg,1:image/png,1:"
        "image/webp";
    std::vector<std::string> save_request = open_request;
    save_request[0] = "method=SaveFile";
    // Saving splits the offered path in two, the folder as before and the file's name here; the
    // requests to open carry no name.
    save_request.emplace_back("current_name=할머니 $(touch pwned) 'q' ;.json");
    const fs::path zenity_file = "/home/어머니/zenity.json";
    // A URI on another host ends as CANCELLED with zenity not asked: the user did answer, but with
    // nothing that can be opened as a local path.
    const Case cases[] = {
        {"chosen: the path as written", Bus::Own, "answer",
         "file:///tmp/%ED%95%A0%EB%A8%B8%EB%8B%88%20$(touch%20pwned)%20'q'%20%3B.json",
         ChooserKind::OPEN, ChosenFile::Status::CHOSEN, fs::path(odd), open_request, false},
        {"saved: the name offered, the place chosen", Bus::Own, "answer",
         "file://localhost/home/%EC%96%B4%EB%A8%B8%EB%8B%88/"
         "%EB%B0%9B%EC%9D%80%20%ED%8C%8C%EC%9D%BC.json",
         ChooserKind::SAVE, ChosenFile::Status::CHOSEN, fs::path("/home/어머니/받은 파일.json"),
         save_request, false},
        {"a fact's photo: the pictures the game reads", Bus::Own, "answer",
         "file:///tmp/%ED%95%98%EC%9C%A4.jpg", ChooserKind::OPEN_PHOTO, ChosenFile::Status::CHOSEN,
         fs::path("/tmp/하윤.jpg"), photo_request, false},
        {"closed", Bus::Own, "cancel", "", ChooserKind::OPEN, ChosenFile::Status::CANCELLED,
         std::nullopt, open_request, false},
        {"a file of another machine is no choice", Bus::Own, "answer", "file://elsewhere/x.json",
         ChooserKind::OPEN, ChosenFile::Status::CANCELLED, std::nullopt, open_request, false},
        {"a portal without a chooser: zenity", Bus::Own, "refuse", "", ChooserKind::OPEN,
         ChosenFile::Status::CHOSEN, zenity_file, open_request, true},
        {"a portal that never answers: zenity", Bus::Own, "silent", "", ChooserKind::OPEN,
         ChosenFile::Status::CHOSEN, zenity_file, open_request, true},
        {"no portal on the bus: zenity",
         Bus::Own,
         nullptr,
         "",
         ChooserKind::SAVE,
         ChosenFile::Status::CHOSEN,
         zenity_file,
         {},
         true},
        {"no bus: zenity",
         Bus::None,
         nullptr,
         "",
         ChooserKind::OPEN,
         ChosenFile::Status::CHOSEN,
         zenity_file,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        const fs::path zenity_log = dir.path() / "zenity.txt";
        stand_in(bin, "zenity", zenity_log, "echo '" + zenity_file.string() + "'");
        const fs::path request_log = dir.path() / "request.txt";
        // The order of these locals matters, as they end in reverse: the portal first, then the
        // environment, then the bus, and last the folder that holds the socket and the logs.
        std::optional<PrivateBus> bus;
        if (c.bus == Bus::Own) {
            bus.emplace(dir.path());
            ASSERT_FALSE(bus->address().empty()) << "dbus-daemon started";
        }
        const NoBus no_bus(dir.path());
        // This swap lies inside NoBus and replaces its address, while the runtime folder stays
        // unset. On the way out it restores NoBus's value, and NoBus then restores the real one.
        const EnvSwap address("DBUS_SESSION_BUS_ADDRESS",
                              bus ? bus->address() : "unix:path=" + (dir.path() / "none").string());
        std::optional<Child> portal;
        if (c.portal != nullptr) {
            // The child inherits the environment, so it has to start after the address is set in
            // order to join the private bus.
            portal.emplace(std::vector<std::string>{HWIRODAM_TEST_PORTAL_STAND_IN,
                                                    request_log.string(), c.portal, c.uri});
            ASSERT_EQ(portal->line(), "ready");
        }
        ChosenFile chosen;
        {
            // PATH is narrowed this late because dbus-daemon had to be found on the real one.
            const PathSwap path(bin);
            chosen = choose_file(c.kind, "가져올 파일 고르기", fs::path(odd));
        }
        EXPECT_EQ(chosen.status, c.status);
        if (c.file) {
            EXPECT_EQ(chosen.file, *c.file);
        }
        EXPECT_EQ(
            fs::exists(request_log) ? lines(read_file(request_log)) : std::vector<std::string>{},
            c.request);
        EXPECT_EQ(fs::exists(zenity_log), c.zenity_asked);
        EXPECT_FALSE(fs::exists("pwned")) << "no shell ran the path";
    }
}

#endif

// The folders are found under a home made for the test, then listed by the time of last change.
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
    // The two newest files must both be left out: the photo for its ending and the one in
    // Documents for its folder. What remains is 5, 30 and 600 minutes old, in files[2], files[0]
    // and files[3].
    const File files[] = {
        {home / "Downloads" / "hwirodam-family-2026-12-30.json", 30},
        {home / "Downloads" / "사진.jpg", 1},
        {home / "바탕화면" / "가족 이야기.json", 5},
        {home / "예전.json", 600},
        {home / "Documents" / "깊은 곳.json", 2},
    };
    for (const File& f : files) {
        write_file(f.path, "{}");
        // Files written in one loop would have almost the same time, so the ages are set by hand
        // from a single "now".
        fs::last_write_time(f.path, now - std::chrono::minutes(f.minutes_ago));
    }
    // A folder whose name ends in .json, newer than the files, must not be listed.
    fs::create_directories(home / "Downloads" / "폴더.json");

    const std::vector<fs::path> folders = import_folders(home);
    // Documents exists but is not among the folders. Home is, yet the file inside Documents stays
    // off the list, so folders are not searched downwards.
    EXPECT_EQ(folders, (std::vector<fs::path>{home / "Downloads", home / "바탕화면", home}));
    EXPECT_EQ(json_files_in(folders, 6),
              (std::vector<fs::path>{files[2].path, files[0].path, files[3].path}));
    // The limit cuts after sorting across the folders: with room for 2 the oldest, the one in home
    // itself, drops out.
    EXPECT_EQ(json_files_in(folders, 2), (std::vector<fs::path>{files[2].path, files[0].path}));
    // A folder or a home that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(json_files_in({dir.path() / "없는 곳"}, 6).empty());
    EXPECT_TRUE(import_folders(dir.path() / "없는 사람").empty());
}

}  // namespace
}  // namespace hwirodam
