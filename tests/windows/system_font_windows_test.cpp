// System fonts on Windows: Malgun Gothic by its file in the fonts folder,
// other families by the registry's list, and the chain from a damaged game
// font to the system font and then to the built-in one.
#include "platform_utils.h"
#include "test_support.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The shell allocates the path string and leaves it to the caller to free, so it is copied into
// `result` before `CoTaskMemFree`, which accepts null. A failed lookup is recorded as a test
// failure and gives an empty path.
fs::path fonts_folder() {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path)));
    fs::path result(path != nullptr ? path : L"");
    CoTaskMemFree(path);
    return result;
}

// A copy of `file` in place of `target`, removed again at the end of the scope.
class ScopedFile {
  public:
    ScopedFile(const fs::path& file, fs::path target) : target_(std::move(target)) {
        // An existing target is overwritten and later deleted, not restored, so the target must
        // not be a file worth keeping. A failed copy throws, and the destructor then never runs.
        fs::copy_file(file, target_, fs::copy_options::overwrite_existing);
    }
    ~ScopedFile() {
        // The error_code overload reports a failed removal through `ec`, where the other overload
        // would throw out of the destructor.
        std::error_code ec;
        fs::remove(target_, ec);
    }
    const fs::path& path() const { return target_; }

  private:
    fs::path target_;
};

// A value in the current user's font list, removed again at the end.
class ScopedFontEntry {
  public:
    ScopedFontEntry(const std::wstring& name, const std::wstring& file) : name_(name) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, KEY_PATH, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts bytes and includes the terminating null: a path of 10 characters gives
        // (10 + 1) * 2 = 22.
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                       static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~ScopedFontEntry() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, KEY_PATH, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name_.c_str());
            RegCloseKey(key);
        }
    }

  private:
    static constexpr const wchar_t* KEY_PATH =
        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    std::wstring name_;
};

std::string family_of(const Font& font) {
    const char* family = TTF_FontFaceFamilyName(font.raw());
    return family ? family : "";
}

std::string family_of_file(const fs::path& file) {
    TtfFontPtr font(TTF_OpenFont(file.string().c_str(), 20));
    EXPECT_NE(font, nullptr) << file.string();
    return font ? TTF_FontFaceFamilyName(font.get()) : "";
}

// Reads a big-endian number, the byte order of TrueType files: 00 00 01 2C gives 300. The cast
// keeps bytes from 0x80 up from being sign-extended over the higher bits. The caller must make
// sure that four bytes follow `at`.
std::uint32_t be32(const std::string& b, size_t at) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    }
    return v;
}

// The font with every byte of its glyph outlines zeroed: it opens, and draws nothing.
std::string with_glyf_zeroed(const fs::path& font) {
    std::string bytes = test::read_file(font);
    const size_t tables =
        static_cast<unsigned char>(bytes.at(4)) << 8 | static_cast<unsigned char>(bytes.at(5));
    for (size_t i = 0; i < tables; ++i) {
        // The table directory follows a 12-byte header and has 16 bytes per record, so record 2
        // starts at 12 + 32 = 44. Within a record the tag is at 0, the table's offset at 8 and its
        // length at 12.
        const size_t record = 12 + 16 * i;
        if (bytes.compare(record, 4, "glyf") == 0) {
            const size_t offset = be32(bytes, record + 8);
            // Overwriting in place keeps the file's length, so the offsets of the other tables
            // still hold.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        be32(bytes, record + 12), '\0');
        }
    }
    return bytes;
}

class WindowsSystemFont : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body. That matters for an existing malgun.ttf, which
    // `ScopedFile` would otherwise overwrite and delete.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(korean)) << korean.string();
        ASSERT_FALSE(fs::exists(fonts_folder() / L"malgun.ttf")) << "Wine ships no Malgun Gothic";
    }
    // Runs even when an ASSERT leaves the test early, so the resource override doesn't reach the
    // next test.
    void TearDown() override { set_resource_base_override(std::nullopt); }

    test::SdlSession sdl;
    const fs::path korean = test::korean_font_path();
};

TEST_F(WindowsSystemFont, MalgunGothicIsFoundByItsFileInTheFontsFolder) {
    // The miss before the copy shows that the later hit comes from the copied file.
    EXPECT_FALSE(find_system_font("malgungothic").has_value());
    ScopedFile malgun(korean, fonts_folder() / L"malgun.ttf");
    const auto found = find_system_font("malgungothic");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(fs::u8path(found->path), malgun.path()));
    EXPECT_EQ(found->index, 0);
}

TEST_F(WindowsSystemFont, OtherFamiliesComeFromTheRegistryList) {
    TempDir tmp;
    ScopedFile file(korean, tmp.path() / fs::u8path("글꼴.ttf"));
    // One registry value names two families, joined by "&" and followed by a type suffix. Both
    // have to lead to the same file.
    ScopedFontEntry entry(L"Hwirodam Test Sans & Hwirodam Other (TrueType)", file.path().wstring());
    struct Case {
        const char* family;
        bool found;
    };
    // Families are asked for in lower case without spaces. A longer name, a mere prefix and an
    // empty name must all miss, so a partial match isn't enough.
    const Case cases[] = {{"hwirodamtestsans", true},
                          {"hwirodamother", true},
                          {"hwirodamtestsansbold", false},
                          {"hwirodamtest", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const auto found = find_system_font(c.family);
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_TRUE(fs::equivalent(fs::u8path(found->path), file.path()));
        }
    }
}

TEST_F(WindowsSystemFont, DamagedGameFontGivesMalgunThenAnyKoreanFontThenTheBuiltInFont) {
    TempDir base;
    fs::create_directories(base.path() / "assets" / "fonts");
    test::write_file(base.path() / "assets" / "fonts" / "malgun.ttf", with_glyf_zeroed(korean));
    set_resource_base_override(base.path());
    // Taken first as the reference that the later steps compare family names with.
    const std::string builtin = family_of(load_builtin_font(30));

    // No Malgun Gothic: a Korean font the registry lists under any name
    // (this one, or one the system listed before it), else only the
    // built-in font is left.
    {
        TempDir tmp;
        ScopedFile file(korean, tmp.path() / fs::u8path("한글.ttf"));
        // Declared last, so it is destroyed first: the registry value goes before the file it
        // points to, and the file before its folder.
        ScopedFontEntry entry(L"AAA Hwirodam Korean (TrueType)", file.path().wstring());
        const auto found = find_hangul_system_font();
        ASSERT_TRUE(found.has_value());
        const Font font = load_ui_font(30);
        // Compared with the font the search reported, not with `korean`, because a font already on
        // the system may be found first.
        EXPECT_EQ(family_of(font), family_of_file(fs::u8path(found->path)));
        EXPECT_TRUE(draws_korean(font));
    }
    // The temporary entry is gone by now, but the machine may have a Korean font of its own, and
    // then the built-in font isn't the expected result.
    if (!find_hangul_system_font()) {
        const Font font = load_ui_font(30);
        EXPECT_EQ(family_of(font), builtin);
        EXPECT_FALSE(draws_korean(font));
    }

    ScopedFile malgun(korean, fonts_folder() / L"malgun.ttf");
    const Font font = load_ui_font(30);
    EXPECT_EQ(family_of(font), family_of_file(korean));
    // Without this check, the comparison above would prove little if both fonts had the same
    // family name.
    EXPECT_NE(family_of(font), builtin);
    EXPECT_EQ(font.size(), 30);
}

}  // namespace
}  // namespace hwirodam
