// Holds a file open as a spreadsheet program does (reading, shared for
// reading only, so no other program may write it) until the gate file
// exists; the ready file says it is held.
//   hold_file <file> <ready file> <gate file>
#include <windows.h>

#include <filesystem>

int wmain(int argc, wchar_t** argv) {
    namespace fs = std::filesystem;
    if (argc != 4) {
        return 2;
    }
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 1;
    }
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(ready);
    const fs::path gate(argv[3]);
    for (int waited = 0; !fs::exists(gate); ++waited) {
        if (waited > 600000) {
            break;
        }
        Sleep(1);
    }
    CloseHandle(held);
    return 0;
}
