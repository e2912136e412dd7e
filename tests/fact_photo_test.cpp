// A fact's photo through the real SDL_image: real PNG and JPEG files made
// here, turned as their EXIF says, scaled to fit, kept private, and every
// kind of bad file refused with its own message before it is decoded.
#include "family/fact_photo.h"
#include "language.h"
#include "test_support.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

struct Rgb {
    int r, g, b;
};
constexpr Rgb RED{230, 20, 20};
constexpr Rgb GREEN{20, 200, 20};
constexpr Rgb BLUE{20, 20, 230};
constexpr Rgb WHITE{250, 250, 250};

// Four quadrants: red, green above; blue, white below.
SurfacePtr quadrants(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    const Rgb colours[] = {RED, GREEN, BLUE, WHITE};
    for (int q = 0; q < 4; ++q) {
        SDL_Rect r{(q % 2) * (w / 2), (q / 2) * (h / 2), w / 2, h / 2};
        const Rgb c = colours[q];
        SDL_FillRect(s.get(), &r,
                     SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                                static_cast<Uint8>(c.b)));
    }
    return s;
}

std::string png_bytes(SDL_Surface* s, const TempDir& dir) {
    const fs::path file = dir.path() / "made.png";
    EXPECT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    return read_file(file);
}

std::string jpeg_bytes(SDL_Surface* s, const TempDir& dir) {
    const fs::path file = dir.path() / "made.jpg";
    EXPECT_EQ(IMG_SaveJPG(s, file.string().c_str(), 95), 0) << IMG_GetError();
    return read_file(file);
}

// The JPEG with an EXIF block saying how the camera was held.
std::string with_orientation(const std::string& jpeg, int orientation) {
    std::string tiff("MM\0*\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);                               // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);             // orientation, SHORT, 1
    tiff += std::string("\0", 1) + static_cast<char>(orientation);  // its value
    tiff += std::string("\0\0\0\0\0\0", 6);                         // padding, no next IFD
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + body + jpeg.substr(2);
}

Rgb pixel(SDL_Surface* s, int x, int y) {
    Uint8 r = 0, g = 0, b = 0;
    const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                     static_cast<ptrdiff_t>(y) * s->pitch)[x];
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return {r, g, b};
}

// Near enough for a JPEG's colours, far from every other quadrant's.
bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

TEST(FactPhoto, APhotoIsTurnedAsItsCameraSaysAndScaledToFit) {
    test::SdlSession sdl;
    TempDir dir;
    struct Case {
        const char* name;
        int orientation;
        int w, h;
        // Top-left, top-right, bottom-left, bottom-right of the result.
        Rgb tl, tr, bl, br;
    };
    // A 600x400 picture of red, green / blue, white.
    const Case cases[] = {
        {"png, upright", 0, 512, 341, RED, GREEN, BLUE, WHITE},
        {"jpeg, upright", 1, 512, 341, RED, GREEN, BLUE, WHITE},
        {"jpeg, mirrored", 2, 512, 341, GREEN, RED, WHITE, BLUE},
        {"jpeg, upside down", 3, 512, 341, WHITE, BLUE, GREEN, RED},
        {"jpeg, turned right", 6, 341, 512, BLUE, RED, WHITE, GREEN},
        {"jpeg, turned left", 8, 341, 512, GREEN, WHITE, RED, BLUE},
    };
    const SurfacePtr source = quadrants(600, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            c.orientation == 0 ? png_bytes(source.get(), dir)
                               : with_orientation(jpeg_bytes(source.get(), dir), c.orientation);
        const PhotoRead read = read_photo_bytes(bytes);
        ASSERT_EQ(read.problem, PhotoProblem::None);
        ASSERT_TRUE(read.picture);
        SDL_Surface* p = read.picture.get();
        EXPECT_EQ(p->w, c.w);
        EXPECT_EQ(p->h, c.h);
        const int inset = 20;
        EXPECT_TRUE(near(pixel(p, inset, inset), c.tl));
        EXPECT_TRUE(near(pixel(p, p->w - inset, inset), c.tr));
        EXPECT_TRUE(near(pixel(p, inset, p->h - inset), c.bl));
        EXPECT_TRUE(near(pixel(p, p->w - inset, p->h - inset), c.br));
    }
    // A small photo is kept at its own size.
    const SurfacePtr small = quadrants(200, 100);
    const PhotoRead kept = read_photo_bytes(png_bytes(small.get(), dir));
    ASSERT_TRUE(kept.picture);
    EXPECT_EQ(kept.picture->w, 200);
    EXPECT_EQ(kept.picture->h, 100);
}

TEST(FactPhoto, BadFilesAreRefusedEachWithItsMessage) {
    test::SdlSession sdl;
    TempDir dir;
    const SurfacePtr source = quadrants(600, 400);
    const std::string png = png_bytes(source.get(), dir);
    const std::string jpeg = jpeg_bytes(source.get(), dir);
    // IHDR claiming 20000 x 20000: refused before a byte is decoded.
    std::string huge = png;
    huge.replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8));

    struct Case {
        const char* name;
        std::string bytes;
        PhotoProblem problem;
    };
    const Case cases[] = {
        {"empty", "", PhotoProblem::Empty},
        {"text", "a letter, not a photo", PhotoProblem::NotAnImage},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>",
         PhotoProblem::NotAnImage},
        {"bmp", "BM" + std::string(60, '\0'), PhotoProblem::NotAnImage},
        {"png cut short", png.substr(0, png.size() / 2), PhotoProblem::Broken},
        {"png header only", png.substr(0, 20), PhotoProblem::Broken},
        {"jpeg cut short", jpeg.substr(0, jpeg.size() / 2), PhotoProblem::Broken},
        {"jpeg header only", jpeg.substr(0, 40), PhotoProblem::Broken},
        {"webp without its picture", std::string("RIFF\x10\0\0\0WEBPVP8X", 16),
         PhotoProblem::Broken},
        {"too many pixels", huge, PhotoProblem::TooManyPixels},
    };
    const LanguageManager lang;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "chosen";
        write_file(file, c.bytes);
        const PhotoRead read = read_photo_file(file);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_FALSE(read.picture);
        const std::string key = photo_problem_key(c.problem);
        EXPECT_NE(lang.get_text(key), key) << "a message the caregiver can read";
    }

    // The file's own faults, told before it is read.
    EXPECT_EQ(read_photo_file(dir.path() / "nowhere.jpg").problem, PhotoProblem::Missing);
    fs::create_directories(dir.path() / "a folder.jpg");
    EXPECT_EQ(read_photo_file(dir.path() / "a folder.jpg").problem, PhotoProblem::NotAFile);
    // 50 MB that begin as a PNG: a sparse file, never read.
    const fs::path big = dir.path() / "big.png";
    write_file(big, png);
    fs::resize_file(big, std::uintmax_t{50} * 1024 * 1024);
    EXPECT_EQ(read_photo_file(big).problem, PhotoProblem::TooBig);
}

TEST(FactPhoto, AKeptPhotoIsPrivateAndReadBackPixelForPixel) {
    test::SdlSession sdl;
    TempDir dir;
    const SurfacePtr source = quadrants(300, 200);
    const fs::path kept = dir.path() / "family" / "photos" / "1.png";
    ASSERT_TRUE(store_photo(source.get(), kept));
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(kept.string() + ".new"));
    const PhotoRead back = load_stored_photo(kept);
    ASSERT_TRUE(back.picture);
    ASSERT_EQ(back.picture->w, 300);
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 300; x += 7) {
            const Rgb a = pixel(source.get(), x, y);
            const Rgb b = pixel(back.picture.get(), x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
        }
    }
    // A symlink where a kept photo should be is not followed.
    const fs::path link = dir.path() / "family" / "photos" / "2.png";
    fs::create_symlink(kept, link);
    EXPECT_EQ(load_stored_photo(link).problem, PhotoProblem::NotAFile);
    EXPECT_EQ(load_stored_photo(dir.path() / "family" / "photos" / "3.png").problem,
              PhotoProblem::Missing);
    // A folder it cannot write into: nothing kept, nothing left behind.
    const fs::path blocked = dir.path() / "blocked";
    write_file(blocked, "a file where the folder would be");
    EXPECT_FALSE(store_photo(source.get(), blocked / "1.png"));
}

}  // namespace
}  // namespace hwirodam
