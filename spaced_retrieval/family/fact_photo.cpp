/*
 * Reads a family photo from bytes or a file, checks it and hands back an upright ARGB picture with
 * neither side over PHOTO_MAX_SIDE; it also writes pictures out as PNG. The bytes go through
 * sniff(), which tells the format and reads size and orientation from the header, then the
 * decoder, then turning and shrinking. A failed read comes back as a PhotoProblem with no picture.
 * store_photo() and load_stored_photo() keep the picture on disk, while photo_png() encodes it
 * into memory.
 */
#include "family/fact_photo.h"

#include "surface_draw.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

enum class Kind { Png, Jpeg, Webp };

// The sides are as stored in the file, before any turning: a portrait photo may be 800 by 600 here
// with orientation 6.
struct Header {
    Kind kind = Kind::Png;
    long long width = 0;
    long long height = 0;
    // EXIF orientation 1 to 8; 1 is upright.
    int orientation = 1;
};

// The cast stops bytes above 0x7F from turning negative where char is signed. These readers check
// no bounds, so the caller has to. For bytes 01 02, be16 gives 258 and le16 gives 513.
unsigned byte_at(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned be16(std::string_view b, size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }
unsigned le16(std::string_view b, size_t i) { return byte_at(b, i + 1) << 8 | byte_at(b, i); }
unsigned long be32(std::string_view b, size_t i) {
    return static_cast<unsigned long>(be16(b, i)) << 16 | be16(b, i + 2);
}
unsigned long le32(std::string_view b, size_t i) {
    return static_cast<unsigned long>(le16(b, i + 2)) << 16 | le16(b, i);
}
unsigned long le24(std::string_view b, size_t i) {
    return static_cast<unsigned long>(byte_at(b, i + 2)) << 16 | le16(b, i);
}

// The orientation tag of an EXIF block (from its TIFF header); 1 when absent.
int exif_orientation(std::string_view tiff) {
    if (tiff.size() < 8) return 1;
    const bool little = tiff.substr(0, 2) == "II";
    if (!little && tiff.substr(0, 2) != "MM") return 1;
    const auto u16 = [&](size_t i) { return little ? le16(tiff, i) : be16(tiff, i); };
    const auto u32 = [&](size_t i) { return little ? le32(tiff, i) : be32(tiff, i); };
    if (u16(2) != 42) return 1;
    const unsigned long ifd = u32(4);
    if (ifd + 2 > tiff.size()) return 1;
    const unsigned entries = u16(ifd);
    for (unsigned e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + static_cast<size_t>(e) * 12;
        // The entry count comes from the file, so each 12-byte entry is checked against the end
        // before it is read.
        if (at + 12 > tiff.size()) return 1;
        if (u16(at) == 0x0112) {
            // Tag, type and count fill the entry's first eight bytes; a short value sits in the
            // next two.
            const unsigned value = u16(at + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

// The JPEG's size from its frame header, and its orientation, walking the
// segments without decoding anything.
std::optional<Header> jpeg_header(std::string_view b) {
    Header h{Kind::Jpeg};
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byte_at(b, i) != 0xFF) return std::nullopt;
        const unsigned marker = byte_at(b, i + 1);
        if (marker == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        // These markers stand alone with no length after them, so the next marker follows at once.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. A length of 16 means 14 bytes of
        // content and the next marker 18 bytes on; less than 2 cannot be valid.
        const unsigned length = be16(b, i + 2);
        if (length < 2 || i + 2 + length > b.size()) return std::nullopt;
        const std::string_view segment = b.substr(i + 4, length - 2);
        // The explicit length of 6 keeps the two zero bytes, at which a plain literal would end.
        // Orientation is picked up only from a block ahead of the frame header, because the walk
        // ends there.
        if (marker == 0xE1 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            h.orientation = exif_orientation(segment.substr(6));
        }
        // C4, C8 and CC lie in the same range but are not frame headers: Huffman tables, a
        // reserved marker and arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (segment.size() < 5) return std::nullopt;
            // Byte 0 is the sample precision, then height comes before width: 08 02 58 03 20 reads
            // as height 600 and width 800.
            h.height = be16(segment, 1);
            h.width = be16(segment, 3);
            // A file cut short has no end marker after its frame; the
            // decoder would show it with a grey part instead of refusing it.
            if (b.find("\xFF\xD9", i) == std::string_view::npos) return std::nullopt;
            return h;
        }
        if (marker == 0xDA) return std::nullopt;  // the picture before its size
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<Header> webp_header(std::string_view b) {
    if (b.size() < 30) return std::nullopt;
    const std::string_view chunk = b.substr(12, 4);
    Header h{Kind::Webp};
    if (chunk == "VP8 ") {
        h.width = le16(b, 26) & 0x3FFF;
        h.height = le16(b, 28) & 0x3FFF;
    } else if (chunk == "VP8L") {
        // Width and height, each less one, are packed in 14 bits apiece after a signature byte:
        // stored 799 and 599 mean 800 by 600.
        const unsigned long bits = le32(b, 21);
        h.width = static_cast<long long>(bits & 0x3FFF) + 1;
        h.height = static_cast<long long>((bits >> 14) & 0x3FFF) + 1;
    } else if (chunk == "VP8X") {
        h.width = static_cast<long long>(le24(b, 24)) + 1;
        h.height = static_cast<long long>(le24(b, 27)) + 1;
    } else {
        return std::nullopt;
    }
    return h;
}

// What the bytes are by their first bytes alone: the decoder is never asked
// to guess (it would take SVG, BMP, TGA ... too).
std::optional<Header> sniff(std::string_view b, bool& image) {
    // This flag tells two failures apart: false means no known format, while true with nullopt
    // means a known format whose header cannot be used. read_photo_bytes() reports them as
    // NotAnImage and Broken.
    image = true;
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
        return Header{Kind::Png, static_cast<long long>(be32(b, 16)),
                      static_cast<long long>(be32(b, 20))};
    }
    if (b.size() >= 4 && byte_at(b, 0) == 0xFF && byte_at(b, 1) == 0xD8 && byte_at(b, 2) == 0xFF) {
        return jpeg_header(b);
    }
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") {
        return webp_header(b);
    }
    image = false;
    return std::nullopt;
}

// The source pixel each pixel of the upright picture comes from.
SurfacePtr turn_upright(SDL_Surface* src, int orientation) {
    // Orientations 5 to 8 exchange the axes, so the new picture is as wide as the old one was
    // high. With orientation 6 a 4 by 3 source becomes 3 by 4, and its top left pixel comes from
    // sx 0, sy 2, the source's bottom left.
    const bool swap = orientation >= 5;
    const int w = src->w;
    const int h = src->h;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, swap ? h : w, swap ? w : h, 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    SDL_LockSurface(src);
    SDL_LockSurface(out.get());
    for (int y = 0; y < out->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                              static_cast<ptrdiff_t>(y) * out->pitch);
        for (int x = 0; x < out->w; ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            // The pitch counts bytes and may include padding, so the row is found on a byte
            // pointer. Reading Uint32 needs a 32-bit source, which is why read_photo_bytes()
            // converts to ARGB8888 first.
            row[x] = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                     static_cast<ptrdiff_t>(sy) * src->pitch)[sx];
        }
    }
    SDL_UnlockSurface(out.get());
    SDL_UnlockSurface(src);
    return out;
}

}  // namespace

const char* photo_problem_key(PhotoProblem problem) {
    switch (problem) {
        case PhotoProblem::None:
            return "";
        case PhotoProblem::Missing:
            return "photo_missing";
        case PhotoProblem::NotAFile:
            return "photo_not_a_file";
        case PhotoProblem::Empty:
            return "photo_empty";
        case PhotoProblem::TooBig:
            return "photo_too_big";
        case PhotoProblem::NotAnImage:
            return "photo_not_an_image";
        case PhotoProblem::TooManyPixels:
            return "photo_too_many_pixels";
        case PhotoProblem::Broken:
            return "photo_broken";
    }
    return "photo_broken";
}

PhotoRead read_photo_bytes(std::string_view bytes) {
    if (bytes.empty()) return {nullptr, PhotoProblem::Empty};
    if (bytes.size() > MAX_PHOTO_FILE_BYTES) return {nullptr, PhotoProblem::TooBig};
    bool image = false;
    const std::optional<Header> header = sniff(bytes, image);
    if (!image) return {nullptr, PhotoProblem::NotAnImage};
    if (!header || header->width <= 0 || header->height <= 0) {
        return {nullptr, PhotoProblem::Broken};
    }
    if (header->width * header->height > MAX_PHOTO_PIXELS) {
        return {nullptr, PhotoProblem::TooManyPixels};
    }
    // The stream reads straight from the caller's memory without copying, so bytes must stay alive
    // until decoding is done.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return {nullptr, PhotoProblem::Broken};
    const char* type = header->kind == Kind::Png    ? "PNG"
                       : header->kind == Kind::Jpeg ? "JPG"
                                                    : "WEBP";
    // The 1 makes SDL_image close rw, on failure too, so no path here frees it.
    SurfacePtr decoded(IMG_LoadTyped_RW(rw, 1, type));
    // The decoder may differ from the header on a damaged file.
    if (!decoded || decoded->w != header->width || decoded->h != header->height) {
        return {nullptr, PhotoProblem::Broken};
    }
    SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return {nullptr, PhotoProblem::Broken};
    SurfacePtr upright =
        header->orientation == 1 ? std::move(argb) : turn_upright(argb.get(), header->orientation);
    if (!upright) return {nullptr, PhotoProblem::Broken};
    const int side = std::max(upright->w, upright->h);
    if (side <= PHOTO_MAX_SIDE) return {std::move(upright), PhotoProblem::None};
    const double scale = static_cast<double>(PHOTO_MAX_SIDE) / side;
    // With a limit of 1000, 4000 by 3000 becomes 1000 by 750. The floor of 1 matters for thin
    // strips: 8000 by 2 would otherwise round to a height of 0.
    const int w = std::max(1, static_cast<int>(std::lround(upright->w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(upright->h * scale)));
    SurfacePtr scaled = smooth_scale(upright.get(), w, h);
    if (!scaled) return {nullptr, PhotoProblem::Broken};
    return {std::move(scaled), PhotoProblem::None};
}

PhotoRead read_photo_file(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status)) return {nullptr, PhotoProblem::Missing};
    if (!fs::is_regular_file(status)) return {nullptr, PhotoProblem::NotAFile};
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return {nullptr, PhotoProblem::Broken};
    if (size == 0) return {nullptr, PhotoProblem::Empty};
    if (size > MAX_PHOTO_FILE_BYTES) return {nullptr, PhotoProblem::TooBig};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {nullptr, PhotoProblem::Broken};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {nullptr, PhotoProblem::Broken};
    return read_photo_bytes(bytes);
}

namespace {

// The stream's state is one std::string behind data1: writes append to it, so position and size
// are the same number.
Sint64 grow_size(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}
Sint64 grow_seek(SDL_RWops* rw, Sint64, int whence) {
    // The encoder only asks where it is.
    return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? grow_size(rw) : -1;
}
size_t grow_write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(rw->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
}
size_t grow_read(SDL_RWops*, void*, size_t, size_t) { return 0; }
int grow_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

std::string photo_png(SDL_Surface* picture) {
    std::string out;
    if (picture == nullptr) return out;
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return out;
    rw->size = grow_size;
    rw->seek = grow_seek;
    rw->read = grow_read;
    rw->write = grow_write;
    rw->close = grow_close;
    rw->hidden.unknown.data1 = &out;
    // Also closes rw through grow_close(). A failed encode clears the string, so the caller gets
    // an empty one and not half a PNG.
    if (IMG_SavePNG_RW(picture, rw, 1) != 0) out.clear();
    return out;
}

bool is_kept_photo(std::string_view png) {
    static constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    // read_photo_bytes() would also take JPEG and WebP, so the PNG signature is demanded here
    // first.
    if (png.substr(0, SIGNATURE.size()) != SIGNATURE) return false;
    const PhotoRead read = read_photo_bytes(png);
    return read.picture && read.picture->w <= PHOTO_MAX_SIDE && read.picture->h <= PHOTO_MAX_SIDE;
}

// Writes to a sibling file ending in .new and renames it over the target, so a failed write leaves
// the old photo as it was.
bool store_photo(SDL_Surface* picture, const fs::path& file) {
    if (picture == nullptr) return false;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path temporary = file;
    temporary += ".new";
    {
        // Made private before a pixel is in it.
        std::ofstream made(temporary, std::ios::binary | std::ios::trunc);
        if (!made) return false;
    }
    // The stream has closed at the end of its scope, and the empty file gets owner-only access
    // before IMG_SavePNG opens it by path to fill it.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, ec);
    if (ec || IMG_SavePNG(picture, temporary.string().c_str()) != 0) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

PhotoRead load_stored_photo(const fs::path& file) {
    std::error_code ec;
    // symlink_status() looks at the link itself, so a link is refused as NotAFile even when it
    // points to a good photo or to nothing; read_photo_file() alone would follow it.
    const fs::file_status link = fs::symlink_status(file, ec);
    if (ec || !fs::exists(link)) return {nullptr, PhotoProblem::Missing};
    if (fs::is_symlink(link) || !fs::is_regular_file(link))
        return {nullptr, PhotoProblem::NotAFile};
    return read_photo_file(file);
}

}  // namespace hwirodam
