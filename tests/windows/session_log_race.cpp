// One writer of the simultaneous-first-writes test: waits until the gate
// file exists, then finishes one session whose score is its number.
//   session_log_race <log dir> <gate file> <number>
#include "shared_session_logger.h"

#include <windows.h>

#include <filesystem>
#include <string>

int wmain(int argc, wchar_t** argv) {
    namespace fs = std::filesystem;
    if (argc != 4) {
        return 2;
    }
    const fs::path dir(argv[1]);
    const fs::path gate(argv[2]);
    const long long number = std::stoll(argv[3]);
    hwirodam::SessionLogger logger("velnor_33_spaced_retrieval", dir);
    logger.start();
    for (int waited = 0; !fs::exists(gate); ++waited) {
        if (waited > 120000) {
            return 3;
        }
        Sleep(1);
    }
    logger.set_metric("score", number);
    logger.finish("stopped");
    return 0;
}
