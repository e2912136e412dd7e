// Windows: the shell opens the file with the program the user chose for it.
#include "system/platform_open.h"

#include <windows.h>

#include <shellapi.h>

namespace hwirodam {

bool open_with_system(const std::filesystem::path& file) {
    const std::wstring path = std::filesystem::absolute(file).wstring();
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean the shell took it.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace hwirodam
