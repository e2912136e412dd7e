// Helpers shared by the test files: temporary directories, SDL under the
// dummy driver, fonts, and running Python as an independent oracle.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam::test {

// The session log the logger tests expect: the game's key, the log's file
// name and its header line, spelled out so that a change in the game shows.
inline const std::string GAME = "velnor_33_spaced_retrieval";
inline const std::string LOG_NAME = GAME + "_sessions.csv";
inline const std::string HEADER =
    "game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,"
    "wrong_actions,hints_used,restarts,score\r\n";

// A fresh directory removed again (with everything in it) at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// SDL video (dummy driver) and SDL_ttf initialised for the test's lifetime.
class SdlSession {
  public:
    SdlSession();
    ~SdlSession();
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// Runs python3 with `script` on stdin-free argv; returns its stdout.
// Fails the current test when Python exits non-zero.
std::string run_python(const std::string& script, const std::vector<std::string>& args = {});

// Whether this SDL has its disk audio driver, which stands in for the
// microphone and the loudspeaker.
inline bool has_disk_audio() {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        if (std::string(SDL_GetAudioDriver(i)) == "disk") return true;
    }
    return false;
}

// A variable of this process's environment, set or removed; SDL reads
// its drivers and their files from there.
void set_env(const char* name, const std::string& value);
void unset_env(const char* name);

// A FIFO at `path`; false where the system has none.
bool make_fifo(const std::filesystem::path& path);

// In a child process, on a small file system of its own mounted at a fresh
// folder: `prepare`, then the file system is filled to the last byte, then
// `body`, whose result is returned; nothing where the test cannot make one.
// Files outside the mount stay for the caller to read.
using OnMount = std::function<std::string(const std::filesystem::path& mount)>;
std::optional<std::string> on_full_file_system(const OnMount& prepare, const OnMount& body);

// Path of the provisioned Korean font, copied into the build tree.
std::filesystem::path korean_font_path();

}  // namespace hwirodam::test
