// The test helpers of test_support.h for the Windows test programs. Python
// does not run inside Wine, so there is no run_python here: the tests that
// need the csv oracle run it from the Linux side on the files left behind.
#include "test_support.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace hwirodam::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("hwirodam-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

SdlSession::SdlSession() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    }
}

SdlSession::~SdlSession() {}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bool make_fifo(const fs::path&) { return false; }

std::optional<std::string> on_full_file_system(const OnMount&, const OnMount&) {
    return std::nullopt;
}

fs::path korean_font_path() {
    // The Windows runner points this at the font of the program folder.
    if (const char* font = std::getenv("HWIRODAM_TEST_KOREAN_FONT")) {
        return fs::u8path(font);
    }
    return fs::path(HWIRODAM_SOURCE_ROOT) / "spaced_retrieval" / "assets" / "fonts" / "malgun.ttf";
}

// _putenv_s sets the C runtime's copy and the process's own, which SDL reads.
void set_env(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

// An empty value removes the variable.
void unset_env(const char* name) { _putenv_s(name, ""); }

}  // namespace hwirodam::test
