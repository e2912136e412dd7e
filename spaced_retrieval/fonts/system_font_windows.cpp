// System fonts on Windows: the fonts folder, with the families Windows lists
// in its registry. Malgun Gothic, the Korean font every Windows since Vista
// has, is found by its file name first.
#include "platform_utils.h"

#include <SDL_ttf.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::optional<fs::path> result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) {
        result = fs::path(path);
    }
    CoTaskMemFree(path);
    return result;
}

// The system's fonts folder, then the one fonts installed for one user go to.
std::vector<fs::path> font_folders() {
    std::vector<fs::path> folders;
    if (auto fonts = known_folder(FOLDERID_Fonts)) {
        folders.push_back(*fonts);
    }
    if (auto local = known_folder(FOLDERID_LocalAppData)) {
        folders.push_back(*local / L"Microsoft" / L"Windows" / L"Fonts");
    }
    return folders;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The file a registry entry names: a full path, or a file in one of the
// folders.
std::optional<fs::path> resolve_font_file(const fs::path& file,
                                          const std::vector<fs::path>& folders) {
    std::optional<fs::path> found;
    if (file.is_absolute() && is_file(file)) {
        found = file;
    }
    for (const fs::path& folder : folders) {
        if (!found && is_file(folder / file)) {
            found = folder / file;
        }
    }
    return found;
}

// Calls visit(value name, file data) for each string entry of root's font
// list until visit returns true. False when the list cannot be opened.
template <typename Visit>
bool for_each_registry_font(HKEY root, Visit visit) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD name_len = 512;
        wchar_t data[1024];
        DWORD data_size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, i, name, &name_len, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &data_size);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        data[data_size / sizeof(wchar_t)] = L'\0';
        if (visit(std::wstring(name, name_len), fs::path(data))) {
            break;
        }
    }
    RegCloseKey(key);
    return true;
}

// Registry value names look like "Malgun Gothic & Malgun Gothic Semilight
// (TrueType)"; the data is a file name in the fonts folder or a full path.
std::optional<fs::path> lookup_registry(HKEY root, const std::string& simplified_family,
                                        const std::vector<fs::path>& folders) {
    std::optional<fs::path> found;
    for_each_registry_font(root, [&](std::wstring families, const fs::path& file) {
        if (auto paren = families.find(L" ("); paren != std::wstring::npos) {
            families.resize(paren);
        }
        bool matches = false;
        for (size_t begin = 0; begin <= families.size();) {
            size_t end = families.find(L" & ", begin);
            if (end == std::wstring::npos) {
                end = families.size();
            }
            matches = matches || simplify_font_name(utf8(families.substr(begin, end - begin))) ==
                                     simplified_family;
            begin = end + 3;
        }
        if (matches) {
            found = resolve_font_file(file, folders);
        }
        return found.has_value();
    });
    return found;
}

bool has_hangul(const fs::path& file) {
    if (TTF_WasInit() == 0) {
        return false;
    }
    TtfFontPtr face(TTF_OpenFont(utf8(file.wstring()).c_str(), 12));
    if (!face) {
        return false;
    }
    // The first and last of the Hangul syllables and the game's title.
    for (Uint32 c : {0xAC00u, 0xD7A3u, 0xD718u, 0xB85Cu, 0xB2F4u}) {
        if (TTF_GlyphIsProvided32(face.get(), c) == 0) {
            return false;
        }
    }
    return true;
}

// The first font the registry lists (by file, in name order) that has the
// Hangul syllables.
std::optional<fs::path> registry_hangul_font(HKEY root, const std::vector<fs::path>& folders) {
    std::vector<std::pair<std::wstring, fs::path>> files;
    if (!for_each_registry_font(root, [&](std::wstring name, const fs::path& file) {
            if (auto found = resolve_font_file(file, folders)) {
                files.emplace_back(std::move(name), *found);
            }
            return false;
        })) {
        return std::nullopt;
    }
    std::sort(files.begin(), files.end());
    for (const auto& [name, file] : files) {
        if (has_hangul(file)) {
            return file;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<SystemFontFile> find_hangul_system_font() {
    const std::vector<fs::path> folders = font_folders();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (auto file = registry_hangul_font(root, folders)) {
            return SystemFontFile{utf8(file->wstring()), 0};
        }
    }
    return std::nullopt;
}

std::optional<SystemFontFile> find_system_font(const std::string& simplified_family) {
    if (simplified_family.empty()) {
        return std::nullopt;
    }
    const std::vector<fs::path> folders = font_folders();
    if (simplified_family == "malgungothic") {
        for (const fs::path& folder : folders) {
            if (is_file(folder / L"malgun.ttf")) {
                return SystemFontFile{utf8((folder / L"malgun.ttf").wstring()), 0};
            }
        }
    }
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (auto file = lookup_registry(root, simplified_family, folders)) {
            return SystemFontFile{utf8(file->wstring()), 0};
        }
    }
    return std::nullopt;
}

}  // namespace hwirodam
