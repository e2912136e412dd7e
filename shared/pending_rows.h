// Session rows that could not be appended to their log yet, kept in order in
// a file of their own until the log takes them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// The CSV rows of `text` (each ended by CR LF outside quotes), in order; a
// last row without its line end counts too.
std::vector<std::string> split_csv_rows(const std::string& text);

// The fields of one row ended by CR LF, as csv_row writes them; nothing when
// the row is not well formed: not UTF-8, a control character other than its
// line end, a stray or unclosed quote.
std::optional<std::vector<std::string>> csv_row_fields(std::string_view row);

// Whether a row (ended by CR LF) is one of ours for this log.
using RowCheck = std::function<bool(const std::vector<std::string>& fields)>;
// A row of ours as the log takes it now (a row of an earlier version's
// columns carried into the present ones); nothing: as it is.
using RowMend = std::function<std::optional<std::string>(const std::vector<std::string>& fields)>;

class PendingRows {
  public:
    // `file` holds the rows as the log would, without a header; `ours` tells
    // a row of this log's from anything else found there. Nothing is touched
    // until a row is added or taken.
    PendingRows(std::filesystem::path file, RowCheck ours = {}, RowMend mend = {});

    const std::filesystem::path& file() const { return file_; }
    // The rows of ours waiting now, oldest first.
    std::vector<std::string> rows() const;
    // Appends `row` behind the waiting ones; the file is replaced whole.
    bool add(const std::string& row);
    // Hands the waiting rows, oldest first and several at a time, to
    // `append` until it fails once; the rest keep waiting. `targets` are the
    // files `append` may write to: how far each reached is noted first, so
    // that after a process died midway the rows already there are not
    // appended again. Call with the waiting rows' lock held. Returns how many
    // still wait.
    size_t flush(const std::function<bool(const std::string&)>& append,
                 const std::vector<std::filesystem::path>& targets);

    // What the last look at the file found that is not a row of ours: it is
    // kept aside whole in a `.damaged` copy beside it.
    const std::optional<std::filesystem::path>& damaged_copy() const { return damaged_copy_; }

  private:
    struct Read {
        std::vector<std::string> rows;
        std::string text;
    };
    // The rows of ours; what else is there goes aside and the file is
    // written again without it.
    Read read_rows();
    bool store(const std::vector<std::string>& rows);
    std::filesystem::path progress_file() const;

    std::filesystem::path file_;
    RowCheck ours_;
    RowMend mend_;
    std::optional<std::filesystem::path> damaged_copy_;
};

}  // namespace hwirodam
