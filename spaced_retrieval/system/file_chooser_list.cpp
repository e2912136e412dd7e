// The game's own list of files to import, for a system without a chooser.
#include "system/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

// Finds the files the game can offer by itself. Folder candidates are built from the home path,
// then reduced to those that exist; the photo variant puts its picture folders ahead of that same
// list. The folders then go to one shared scan, which differs between JSON and photos only in its
// name test. Unreadable folders and files are skipped without an error.
std::vector<fs::path> import_folders(const fs::path& home) {
    std::vector<fs::path> candidates = {home / "Downloads", home / "다운로드", home / "Desktop",
                                        home / "바탕화면", home};
    const fs::path user = home.filename();
    for (const fs::path& media : {fs::path("/media") / user, fs::path("/run/media") / user}) {
        std::error_code ec;
        for (fs::directory_iterator it(media, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec)) candidates.push_back(it->path());
        }
    }
    std::vector<fs::path> out;
    for (const fs::path& folder : candidates) {
        std::error_code ec;
        // The linear search drops repeated paths while keeping the candidates' order.
        if (fs::is_directory(folder, ec) &&
            std::find(out.begin(), out.end(), folder) == out.end()) {
            out.push_back(folder);
        }
    }
    return out;
}

namespace {

// Looks at each folder's direct entries only, without descending.
template <typename Wanted>
std::vector<fs::path> files_in(const std::vector<fs::path>& folders, std::size_t limit,
                               Wanted wanted) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // Kept apart from the walk's own error, so one unreadable file is skipped and the rest
            // of the folder is still read.
            std::error_code file_ec;
            if (!it->is_regular_file(file_ec) || !wanted(it->path())) continue;
            const fs::file_time_type when = it->last_write_time(file_ec);
            if (!file_ec) found.emplace_back(when, it->path());
        }
    }
    // Sorted across all folders before the limit applies: with times 10, 30 and 20 and a limit of
    // 2, the files of 30 and 20 remain, whichever folders hold them.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> out;
    for (auto& [when, path] : found) {
        if (out.size() >= limit) break;
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace

std::vector<fs::path> json_files_in(const std::vector<fs::path>& folders, std::size_t limit) {
    return files_in(folders, limit, [](const fs::path& p) { return p.extension() == ".json"; });
}

std::vector<fs::path> photo_folders(const fs::path& home) {
    std::vector<fs::path> out;
    for (const fs::path& folder : {home / "Pictures", home / "사진"}) {
        std::error_code ec;
        if (!home.empty() && fs::is_directory(folder, ec)) out.push_back(folder);
    }
    for (fs::path& folder : import_folders(home)) out.push_back(std::move(folder));
    return out;
}

std::vector<fs::path> photo_files_in(const std::vector<fs::path>& folders, std::size_t limit) {
    return files_in(folders, limit, [](const fs::path& p) {
        std::string ext = p.extension().string();
        // Lowercased so that "IMG.JPG" passes; the cast to unsigned char keeps tolower defined for
        // bytes above 127.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".webp";
    });
}

}  // namespace hwirodam
