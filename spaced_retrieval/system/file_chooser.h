// The system's own file chooser, for the caregiver's import and export: the
// common dialog on Windows; on Linux zenity or kdialog where one is there,
// started with its arguments one by one and never through a shell. Each
// system has its own source file, chosen by CMake.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hwirodam {

// OPEN_PHOTO opens a picture: .jpg, .jpeg, .png and .webp files are shown.
enum class ChooserKind { OPEN, SAVE, OPEN_PHOTO };

struct ChosenFile {
    enum class Status {
        CHOSEN,
        CANCELLED,    // the caregiver closed the chooser
        UNAVAILABLE,  // no chooser on this system: the game lists the files itself
    };
    Status status = Status::UNAVAILABLE;
    std::filesystem::path file;
};

// Blocks until the chooser closes. `suggested` is where it opens (and, to
// save, the name it offers); only .json files are shown.
ChosenFile choose_file(ChooserKind kind, const std::string& title,
                       const std::filesystem::path& suggested);

// The account's home folder; empty where there is none (the browser).
std::filesystem::path user_home_dir();

// Where the game looks for a file to import when there is no chooser: the
// downloads folder, the desktop, the home folder and mounted removable media
// (/media/<user>/*, /run/media/<user>/*), those that exist.
std::vector<std::filesystem::path> import_folders(const std::filesystem::path& home);

// The .json files directly in `folders`, newest first, at most `limit`;
// folders that cannot be read are passed over.
std::vector<std::filesystem::path> json_files_in(const std::vector<std::filesystem::path>& folders,
                                                 std::size_t limit);

// Where a photo is looked for without a chooser: the pictures folder
// (Pictures, 사진) before the import folders.
std::vector<std::filesystem::path> photo_folders(const std::filesystem::path& home);
// The pictures (.jpg, .jpeg, .png, .webp, in any case) directly in
// `folders`, newest first, at most `limit`.
std::vector<std::filesystem::path> photo_files_in(const std::vector<std::filesystem::path>& folders,
                                                  std::size_t limit);

}  // namespace hwirodam
