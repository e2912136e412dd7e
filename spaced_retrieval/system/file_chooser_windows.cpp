// Windows: the common dialog (GetOpenFileNameW, GetSaveFileNameW), wide
// strings throughout so that a Korean folder name comes through whole.
#include "system/file_chooser.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <commdlg.h>

#include <cstdlib>
#include <string>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace

ChosenFile choose_file(ChooserKind kind, const std::string& title, const fs::path& suggested) {
    // The name offered, in a buffer long enough for any path the dialog gives back.
    std::wstring buffer(32768, L'\0');
    const std::wstring name = suggested.filename().wstring();
    buffer.replace(0, name.size(), name);
    const std::wstring folder = suggested.parent_path().wstring();
    const std::wstring caption = wide(title);
    // Two filters, each a name and a pattern, ended by an empty pair.
    static const wchar_t FILTER[] = L"JSON (*.json)\0*.json\0\0";
    static const wchar_t PHOTO_FILTER[] = L"JPEG, PNG, WebP\0*.jpg;*.jpeg;*.png;*.webp\0\0";
    const bool photo = kind == ChooserKind::OPEN_PHOTO;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = photo ? PHOTO_FILTER : FILTER;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = photo ? nullptr : L"json";
    const bool save = kind == ChooserKind::SAVE;
    dialog.Flags =
        OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (chosen) {
        return {ChosenFile::Status::CHOSEN, fs::path(buffer.c_str())};
    }
    // No error: the caregiver closed it.
    if (CommDlgExtendedError() == 0) return {ChosenFile::Status::CANCELLED, {}};
    return {};
}

fs::path user_home_dir() {
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    return home != nullptr ? fs::path(home) : fs::path();
}

}  // namespace hwirodam
