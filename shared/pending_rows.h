// Session rows that could not be appended to their log yet, kept in order in
// a file of their own until the log takes them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hwirodam {

// The CSV rows of `text` (each ended by CR LF outside quotes), in order; a
// last row without its line end counts too.
std::vector<std::string> split_csv_rows(const std::string& text);

class PendingRows {
  public:
    // `file` holds the rows as the log would, without a header. Nothing is
    // touched until a row is added or taken.
    explicit PendingRows(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    // The rows waiting now, oldest first.
    std::vector<std::string> rows() const;
    // Appends `row` behind the waiting ones; the file is replaced whole.
    bool add(const std::string& row);
    // Hands the waiting rows, oldest first, to `append` until it fails once;
    // the rest keep waiting. Returns how many still wait.
    size_t flush(const std::function<bool(const std::string&)>& append);

  private:
    bool store(const std::vector<std::string>& rows);

    std::filesystem::path file_;
};

}  // namespace hwirodam
