// A photo on a family fact, read as outside input: the file's size is
// checked before it is read and the picture's size before it is decoded;
// only JPEG, PNG and WebP are taken (never SVG or anything the decoder might
// also know), a JPEG is turned as its camera marked it, and what is kept is
// at most PHOTO_MAX_SIDE on a side, as a private PNG in the family folder.
#pragma once

#include "sdl_handles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hwirodam {

inline constexpr std::uintmax_t MAX_PHOTO_FILE_BYTES = std::uintmax_t{20} * 1024 * 1024;
inline constexpr int PHOTO_MAX_SIDE = 512;
// A phone's photo is 12 to 50 million pixels; more is no photo a caregiver
// took, and would cost the decoder hundreds of megabytes.
inline constexpr long long MAX_PHOTO_PIXELS = 64LL * 1000 * 1000;

enum class PhotoProblem {
    None,
    Missing,
    NotAFile,
    Empty,
    TooBig,
    NotAnImage,
    TooManyPixels,
    Broken,
};

// The catalogue key of the message the caregiver is shown.
const char* photo_problem_key(PhotoProblem problem);

struct PhotoRead {
    SurfacePtr picture;
    PhotoProblem problem = PhotoProblem::None;
};

// The picture in `bytes`, turned upright and scaled to fit PHOTO_MAX_SIDE.
PhotoRead read_photo_bytes(std::string_view bytes);
// The caregiver's chosen file: missing, a folder, empty or over 20 MB are
// told apart before anything is decoded.
PhotoRead read_photo_file(const std::filesystem::path& file);

// The picture as the PNG the facts file keeps; empty when it cannot be made.
std::string photo_png(SDL_Surface* picture);
// Whether `png` decodes as a photo the game keeps: a PNG no larger than
// PHOTO_MAX_SIDE on a side.
bool is_kept_photo(std::string_view png);

// Kept as a PNG readable by this user alone (0600), written beside `file`
// and renamed over it. False when it could not be written.
bool store_photo(SDL_Surface* picture, const std::filesystem::path& file);
// A photo the game kept: a symlink in its place is not followed.
PhotoRead load_stored_photo(const std::filesystem::path& file);

}  // namespace hwirodam
