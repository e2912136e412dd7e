// Which font load_ui_font opens: the first font file found, else the system
// family, else the font built into the program.
#include "platform_utils.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Distinct families stand in for the three candidate files, so the opened
// font tells which file was used.
const fs::path NANUM_GOTHIC = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const fs::path NANUM_MYEONGJO = "/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf";
// Serves twice: as a file to place, and as the face the built-in font is compared with.
const fs::path DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const DAMAGED = "";  // marker: write bytes that are no font
// Marker: a real Korean font whose glyph outlines are all zeroed. Its header
// and tables open, its glyphs draw nothing.
const char* const BLANK_GLYPHS = "blank-glyphs";

// Reads four bytes, highest first, as font files store their numbers: 00 01 02 03 gives 66051.
// Without the casts to unsigned char a byte of 0x80 or more could be sign-extended and spoil the
// higher bits. The index is not checked, so at + 3 must lie inside the string.
std::uint32_t be32(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The font file with the bytes of its glyf table set to zero.
std::string with_glyf_zeroed(const fs::path& font) {
    std::string bytes = test::read_file(font);
    // Bytes 4 and 5 of the header hold the number of tables; at() throws if the file is too short
    // to have them.
    const size_t tables =
        static_cast<unsigned char>(bytes.at(4)) << 8 | static_cast<unsigned char>(bytes.at(5));
    for (size_t i = 0; i < tables; ++i) {
        // The header is 12 bytes and each table record 16: tag, checksum, offset, length. Record 2
        // starts at 12 + 32 = 44, with its offset at byte 52 and its length at byte 56.
        const size_t record = 12 + 16 * i;
        if (bytes.compare(record, 4, "glyf") == 0) {
            const size_t offset = be32(bytes, record + 8);
            const size_t length = be32(bytes, record + 12);
            // The table keeps its place and length, so the directory still fits the file. A glyph
            // that is all zeros has no contours, and so nothing to draw.
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + length), '\0');
            return bytes;
        }
    }
    // Reached for a font that keeps its outlines elsewhere, as one with CFF outlines does. The
    // failure is recorded, the bytes go back unchanged, and the test carries on.
    ADD_FAILURE() << font << " has no glyf table";
    return bytes;
}

struct FaceName {
    std::string family;
    std::string style;
    friend bool operator==(const FaceName&, const FaceName&) = default;
};

// GoogleTest prints a face through this when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const FaceName& f) {
    return os << f.family << " / " << f.style;
}

FaceName face_of(const Font& font) {
    // SDL_ttf gives null for a name the font lacks, and a std::string must not be built from null.
    const char* family = TTF_FontFaceFamilyName(font.raw());
    const char* style = TTF_FontFaceStyleName(font.raw());
    return {family ? family : "", style ? style : ""};
}

// The index chooses a face within a collection file; 0 is the first, or the sole one. The names
// are copied into the FaceName, so it stays valid after the font is closed here.
FaceName face_of_file(const fs::path& path, int index = 0) {
    TtfFontPtr f(TTF_OpenFontIndex(path.c_str(), 30, index));
    EXPECT_NE(f, nullptr) << path;
    return face_of(Font(std::move(f), 30));
}

// Looks for one pixel more than half opaque. Rendering can succeed and still give a surface that
// is wholly transparent, which a null check would miss.
bool has_ink(const SDL_Surface* s) {
    if (s == nullptr || s->w == 0) {
        return false;
    }
    // Converting to ARGB8888 puts alpha in the top byte whatever format the text came in. SDL asks
    // for a non-const pointer, but the result is a new surface.
    SurfacePtr argb(
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(s), SDL_PIXELFORMAT_ARGB8888, 0));
    for (int y = 0; y < argb->h; ++y) {
        // Rows are stepped by pitch, in bytes, since a row may be padded beyond its width times
        // four.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            // An opaque pixel such as 0xFF32343E shifts down to 255 and counts; a faint edge at
            // 128 or below does not.
            if ((row[x] >> 24) > 128) {
                return true;
            }
        }
    }
    return false;
}

// fontconfig sees only the fonts in `dirs` while this lives: the machine
// as a player's may be, with only Nanum or no Korean font at all.
class OnlyFonts {
  public:
    explicit OnlyFonts(const std::vector<fs::path>& dirs) {
        // This replaces the system's configuration and includes nothing from it, so no other font
        // folder is known. The cache goes into the temporary folder too, leaving the user's own
        // alone. fontconfig reads the variable when it loads its configuration, so the object must
        // exist before the lookup it is meant for.
        std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const fs::path& d : dirs) {
            conf += "  <dir>" + d.string() + "</dir>\n";
        }
        conf += "  <cachedir>" + (tmp_.path() / "cache").string() + "</cachedir>\n</fontconfig>\n";
        test::write_file(tmp_.path() / "fonts.conf", conf);
        const char* old = std::getenv("FONTCONFIG_FILE");
        // Copied before setenv, which may invalidate the pointer, and kept optional so that "not
        // set" can be told from a value when it is restored.
        old_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("FONTCONFIG_FILE", (tmp_.path() / "fonts.conf").c_str(), 1);
    }
    ~OnlyFonts() {
        old_ ? setenv("FONTCONFIG_FILE", old_->c_str(), 1) : unsetenv("FONTCONFIG_FILE");
    }
    OnlyFonts(const OnlyFonts&) = delete;
    OnlyFonts& operator=(const OnlyFonts&) = delete;

  private:
    // Members go after the destructor's body has run, so the variable stops naming fonts.conf
    // before the file is removed.
    TempDir tmp_;
    std::optional<std::string> old_;
};

// Both folders are taken from constants above. Initialisation within a file runs from top to
// bottom, so these have to stay below them.
const fs::path NANUM_DIR = NANUM_GOTHIC.parent_path();
const fs::path DEJAVU_DIR = DEJAVU_BOLD.parent_path();

// Points the program's resource folder at an empty temporary one, which each test fills through
// place() with the font files it wants found. load_ui_font then runs as in the game, and the face
// it opened tells where it came from.
class FontFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& p : {NANUM_GOTHIC, NANUM_MYEONGJO, DEJAVU_BOLD}) {
            // A fatal failure here skips the test's body, so a machine without these fonts reports
            // the missing file and not a wrong face.
            ASSERT_TRUE(fs::exists(p)) << p;
        }
        set_resource_base_override(base_.path());
    }
    // The override outlasts the fixture unless cleared, and would leave later tests looking in a
    // folder that has been deleted.
    void TearDown() override { set_resource_base_override(std::nullopt); }

    // Puts a font at a path below the resource folder, making the folders on the way. The source
    // is a real file to copy or one of the two markers. copy_file throws when the target exists,
    // so a test that places a real font twice has to remove the first one.
    void place(const std::string& relative, const fs::path& source) {
        const fs::path target = base_.path() / relative;
        fs::create_directories(target.parent_path());
        if (source == DAMAGED) {
            test::write_file(target, std::string(4096, '\x5a'));
        } else if (source == BLANK_GLYPHS) {
            test::write_file(target, with_glyf_zeroed(NANUM_GOTHIC));
            // The damage must be of the kind that opens: otherwise this case
            // would only repeat the unreadable file.
            TtfFontPtr opens(TTF_OpenFont(target.c_str(), 30));
            EXPECT_NE(opens, nullptr) << TTF_GetError();
        } else {
            fs::copy_file(source, target);
        }
    }

    // Declared first, so SDL is up before the rest of the fixture and shuts down after it. The
    // fonts held by a test's body are closed earlier still.
    test::SdlSession sdl_;
    TempDir base_;
};

// The face expected wherever the system font should win. ASSERT cannot be used in a function that
// returns a value, so a missing font is recorded and an empty name returned, which matches no real
// face.
FaceName system_face() {
    const auto system = find_system_font("notosanscjkkr");
    EXPECT_TRUE(system.has_value()) << "Noto Sans CJK KR must be installed";
    return system ? face_of_file(system->path, system->index) : FaceName{};
}

// Each row lists the files present, the path get_font_path must report, and the source
// load_ui_font must end up using. The last two are checked apart because a file can be found and
// still not be usable.
TEST_F(FontFallback, ChainPicksTheExpectedFace) {
    struct File {
        const char* relative;
        fs::path source;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        std::string system_family;
        std::optional<std::string> found;  // relative path get_font_path must give
        // FILE_0 means the first file in the row's list, so the winning file has to be written
        // first.
        enum { FILE_0, SYSTEM, BUILTIN } used;
    };
    const std::string noto = "notosanscjkkr";
    // The first candidate that exists settles the matter: when it is damaged or blank the next
    // step is the system font, and good files further down the list are passed over. Hence the
    // rows where found names a file but used is SYSTEM or BUILTIN.
    const Case cases[] = {
        {"the asset wins over the base files",
         {{"assets/fonts/malgun.ttf", NANUM_MYEONGJO},
          {"malgun.ttf", NANUM_GOTHIC},
          {"NotoSansKR-VF.ttf", DEJAVU_BOLD}},
         noto,
         "assets/fonts/malgun.ttf",
         Case::FILE_0},
        {"only malgun.ttf in the base",
         {{"malgun.ttf", NANUM_GOTHIC}},
         noto,
         "malgun.ttf",
         Case::FILE_0},
        {"only NotoSansKR-VF.ttf in the base",
         {{"NotoSansKR-VF.ttf", NANUM_MYEONGJO}},
         noto,
         "NotoSansKR-VF.ttf",
         Case::FILE_0},
        {"NotoSansKR-VF.ttf under assets/fonts is not a candidate",
         {{"assets/fonts/NotoSansKR-VF.ttf", NANUM_MYEONGJO}},
         noto,
         std::nullopt,
         Case::SYSTEM},
        {"damaged asset goes to the system font, not the base files",
         {{"assets/fonts/malgun.ttf", DAMAGED},
          {"malgun.ttf", NANUM_GOTHIC},
          {"NotoSansKR-VF.ttf", NANUM_MYEONGJO}},
         noto,
         "assets/fonts/malgun.ttf",
         Case::SYSTEM},
        {"asset that opens but draws blank glyphs goes to the system font",
         {{"assets/fonts/malgun.ttf", BLANK_GLYPHS}, {"malgun.ttf", NANUM_GOTHIC}},
         noto,
         "assets/fonts/malgun.ttf",
         Case::SYSTEM},
        {"blank glyphs in the only file and no such system family",
         {{"malgun.ttf", BLANK_GLYPHS}},
         "nosuchfamily",
         "malgun.ttf",
         Case::BUILTIN},
        {"damaged malgun.ttf in the base",
         {{"malgun.ttf", DAMAGED}, {"NotoSansKR-VF.ttf", NANUM_MYEONGJO}},
         noto,
         "malgun.ttf",
         Case::SYSTEM},
        {"nothing at all", {}, noto, std::nullopt, Case::SYSTEM},
        {"nothing and no such system family", {}, "nosuchfamily", std::nullopt, Case::BUILTIN},
        {"damaged file and no such system family",
         {{"assets/fonts/malgun.ttf", DAMAGED}},
         "nosuchfamily",
         "assets/fonts/malgun.ttf",
         Case::BUILTIN},
    };
    const FaceName builtin = face_of_file(DEJAVU_BOLD);
    // Looked up before the loop, while the machine's whole set of fonts is visible; OnlyFonts
    // would hide it.
    const FaceName system = system_face();
    // Fatal, as the rows that expect SYSTEM would prove nothing with another face here.
    ASSERT_EQ(system, (FaceName{"Noto Sans CJK KR", "Regular"}));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the row before, which could otherwise be found first or make
        // copy_file throw.
        fs::remove_all(base_.path());
        fs::create_directories(base_.path());
        for (const auto& f : c.files) {
            place(f.relative, f.source);
        }

        const auto found = get_font_path();
        // Both must agree on whether there is a path before c.found is read two lines below.
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            EXPECT_EQ(fs::path(*found), base_.path() / *c.found);
        }

        // The built-in font is the last resort of a system with no Korean font.
        std::optional<OnlyFonts> no_korean;
        if (c.used == Case::BUILTIN) {
            // An unknown family alone does not lead to the built-in font, since any Korean font on
            // the machine would be taken first. With the DejaVu folder alone visible there is
            // none.
            no_korean.emplace(std::vector<fs::path>{DEJAVU_DIR});
        }
        const Font font = load_ui_font(40, c.system_family);
        ASSERT_NE(font.raw(), nullptr);
        EXPECT_EQ(font.size(), 40);
        // The built-in face has no Korean letters, so this tells it from the other two sources
        // even before the names are compared.
        EXPECT_EQ(draws_korean(font), c.used != Case::BUILTIN);
        FaceName expected;
        switch (c.used) {
            case Case::FILE_0:
                // The face is read from the original font, not from the copy under test, so a bad
                // copy cannot confirm itself.
                expected = face_of_file(c.files.front().source);
                break;
            case Case::SYSTEM:
                expected = system;
                break;
            case Case::BUILTIN:
                expected = builtin;
                break;
        }
        EXPECT_EQ(face_of(font), expected);
    }
}

TEST_F(FontFallback, DirectoryWhereTheAssetShouldBeCountsAsFoundButUnusable) {
    // get_font_path asks whether the path exists, not whether it is a file, so a folder of that
    // name stops the search there. It cannot be opened as a font, and the good malgun.ttf in the
    // base is still passed over for the system font.
    fs::create_directories(base_.path() / "assets" / "fonts" / "malgun.ttf");
    place("malgun.ttf", NANUM_GOTHIC);
    ASSERT_EQ(get_font_path(), (base_.path() / "assets/fonts/malgun.ttf").string());
    EXPECT_EQ(face_of(load_ui_font(30)), system_face());
}

// The same face is opened from its file at each size, and height, line spacing and text width must
// match it. Equal numbers at three sizes show that the requested size reaches the font and is not
// fixed.
TEST_F(FontFallback, BuiltinFontHonoursTheSizeAndDraws) {
    OnlyFonts no_korean({DEJAVU_DIR});
    for (int size : {28, 49, 67}) {
        SCOPED_TRACE(size);
        const Font font = load_ui_font(size, "nosuchfamily");
        TtfFontPtr reference(TTF_OpenFont(DEJAVU_BOLD.c_str(), size));
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(font.size(), size);
        EXPECT_EQ(font.height(), TTF_FontHeight(reference.get()));
        EXPECT_EQ(font.line_size(), TTF_FontLineSkip(reference.get()));
        int w = 0;
        int h = 0;
        ASSERT_EQ(TTF_SizeUTF8(reference.get(), "Score 12/12", &w, &h), 0);
        EXPECT_EQ(font.measure("Score 12/12"), w);

        const SurfacePtr text = font.render("Score 12/12", Color{50, 52, 62});
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->h, font.height());
        EXPECT_TRUE(has_ink(text.get()));
    }
}

// With Noto hidden by OnlyFonts and no usable game font, the search must widen from the named
// family to whatever font can draw Korean, before it falls back to the built-in one.
TEST_F(FontFallback, WithoutTheNamedFamilyAnyKoreanFontIsTaken) {
    struct Case {
        const char* name;
        std::vector<fs::path> dirs;
        const char* game_font;  // bytes of assets/fonts/malgun.ttf, or none
        const char* family;     // the face chosen: its family's first letters
    };
    const Case cases[] = {
        {"only Nanum and an empty game font", {NANUM_DIR}, "", "Nanum"},
        {"only Nanum and no game font", {NANUM_DIR, DEJAVU_DIR}, nullptr, "Nanum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base_.path());
        fs::create_directories(base_.path() / "assets" / "fonts");
        // Null means that no file is written at all, so the search meets a missing file in one row
        // and an unreadable one in the other.
        if (c.game_font != nullptr) {
            test::write_file(base_.path() / "assets" / "fonts" / "malgun.ttf", c.game_font);
        }
        OnlyFonts only(c.dirs);
        // Shows that the named family really is hidden; if it were not, the face below would prove
        // nothing about the wider search.
        EXPECT_FALSE(find_system_font("notosanscjkkr"));
        const Font font = load_ui_font(40);
        // rfind with position 0 tests just the start of the string. The folder may hold several
        // Nanum families, and any of them will do.
        EXPECT_EQ(face_of(font).family.rfind(c.family, 0), 0u) << face_of(font);
        EXPECT_TRUE(draws_korean(font));
        const SurfacePtr title = font.render("휘로담", Color{50, 52, 62});
        EXPECT_TRUE(has_ink(title.get()));
        // These are the three syllables of the title rendered above. A font that lacks them may
        // draw an empty box instead, which has_ink would count as ink, so the font is asked for
        // each one directly.
        for (Uint32 syllable : {0xD718u, 0xB85Cu, 0xB2F4u}) {
            EXPECT_TRUE(TTF_GlyphIsProvided32(font.raw(), syllable)) << syllable;
        }
    }
}

// A copy that drew is not drawn again at the next size; a file changed since
// is a new copy and is drawn anew.
TEST_F(FontFallback, AFileThatDrewIsCheckedAgainOnceItChanges) {
    place("malgun.ttf", NANUM_GOTHIC);
    const fs::path file = base_.path() / "malgun.ttf";
    // 40 comes round twice, so loading is tried at a new size and again at one already used.
    for (int size : {40, 30, 40}) {
        EXPECT_EQ(face_of(load_ui_font(size)), face_of_file(NANUM_GOTHIC)) << size;
    }
    // Read before the file is removed, to give its replacement a time that is surely different.
    const fs::file_time_type drew_at = fs::last_write_time(file);
    fs::remove(file);
    place("malgun.ttf", BLANK_GLYPHS);
    // Written within the clock's tick, the file could read as the same one.
    fs::last_write_time(file, drew_at + std::chrono::seconds(1));
    // Two sizes again: the earlier good result must not carry over to the blank file, at the first
    // load or at the next.
    for (int size : {40, 30}) {
        const Font font = load_ui_font(size);
        EXPECT_EQ(face_of(font), system_face()) << size;
        EXPECT_TRUE(has_ink(font.render("휘로담", Color{50, 52, 62}).get())) << size;
    }
}

TEST_F(FontFallback, EveryCallOpensANewFont) {
    place("malgun.ttf", NANUM_GOTHIC);
    const Font first = load_ui_font(30);
    // Removed and not overwritten: copy_file would refuse an existing target, and a font still
    // open on the old file keeps its own bytes.
    fs::remove(base_.path() / "malgun.ttf");
    place("malgun.ttf", NANUM_MYEONGJO);
    const Font second = load_ui_font(30);
    EXPECT_NE(first.raw(), second.raw());
    // The first font is still alive and keeps its face after its file has gone, so a later load
    // neither changes nor closes it.
    EXPECT_EQ(face_of(first), face_of_file(NANUM_GOTHIC));
    EXPECT_EQ(face_of(second), face_of_file(NANUM_MYEONGJO));
}

// Several files can share a family name, so the lookup has to choose among weights, widths and
// slants. An unknown family gives no result rather than a near match.
TEST(SystemFont, LookupPicksTheRegularFace) {
    test::SdlSession sdl;
    struct Case {
        const char* family;
        std::optional<FaceName> face;
    };
    const Case cases[] = {
        // The Bold collection shares the family; the regular face must win.
        {"notosanscjkkr", FaceName{"Noto Sans CJK KR", "Regular"}},
        // The bold file also names its style "Regular"; the weight decides.
        {"nanumsquareround", FaceName{"NanumSquareRound", "Regular"}},
        // Condensed, oblique and light faces share this family.
        {"dejavusans", FaceName{"DejaVu Sans", "Book"}},
        {"nosuchfamily", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        const auto found = find_system_font(c.family);
        ASSERT_EQ(found.has_value(), c.face.has_value());
        if (found) {
            // A collection holds several faces in one file, so the index found is needed to open
            // the right one.
            EXPECT_EQ(face_of_file(found->path, found->index), *c.face) << found->path;
        }
    }
    const auto dejavu = find_system_font("dejavusans");
    ASSERT_TRUE(dejavu);
    // The names checked above come from inside the font; this pins down the file itself.
    EXPECT_EQ(fs::path(dejavu->path).filename(), "DejaVuSans.ttf");
}

// Loading a font must work for a caller that has started SDL's video but not SDL_ttf.
TEST(FontLoading, StartsSdlTtfItself) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL_ttf counts its starts, so one TTF_Quit may not be enough after other tests; the loop
    // goes on until the count is zero.
    while (TTF_WasInit() > 0) {
        TTF_Quit();
    }
    const Font font = load_ui_font(34);
    EXPECT_GT(TTF_WasInit(), 0);
    EXPECT_NE(font.raw(), nullptr);
    EXPECT_EQ(font.size(), 34);
}

}  // namespace
}  // namespace hwirodam
