#include "pending_rows.h"

#include "data_files.h"
#include "session_log_files.h"
#include "utf8.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

// Rows are handed to the log a bundle at a time: one write and one sync
// for many rows, small enough that a failed bundle is cut off again whole.
constexpr size_t BUNDLE_BYTES = size_t{64} * 1024;

const std::string PROGRESS_MAGIC = "hwirodam-pending-progress 1";

std::uint64_t fingerprint(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

std::string identity(std::string_view text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu %016llx", text.size(),
                  static_cast<unsigned long long>(fingerprint(text)));
    return buf;
}

std::optional<std::uintmax_t> size_of(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(st)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? std::nullopt : std::optional<std::uintmax_t>(size);
}

// How far each target had reached when the pending file of `ident` began to
// be taken; nothing when the note is of another pending file or damaged.
std::optional<std::vector<std::optional<std::uintmax_t>>> read_progress(const fs::path& file,
                                                                        const std::string& ident,
                                                                        size_t targets) {
    const data_files::ReadResult read = data_files::read_whole(file, std::uintmax_t{64} * 1024);
    if (!read.ok()) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < read.text.size()) {
        const size_t end = read.text.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt;  // cut short
        }
        lines.push_back(read.text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != targets + 3 || lines[0] != PROGRESS_MAGIC ||
        lines[1] != "pending " + ident || lines.back() != "end") {
        return std::nullopt;
    }
    std::vector<std::optional<std::uintmax_t>> sizes;
    for (size_t i = 0; i < targets; ++i) {
        const std::string& line = lines[2 + i];
        if (line == "target -") {
            sizes.emplace_back();
            continue;
        }
        std::uintmax_t value = 0;
        const char* begin = line.data() + 7;
        const char* stop = line.data() + line.size();
        if (line.rfind("target ", 0) != 0 || std::from_chars(begin, stop, value).ptr != stop) {
            return std::nullopt;
        }
        sizes.emplace_back(value);
    }
    return sizes;
}

// The bytes of `file` from `from` on, read whole; empty when it cannot be read.
std::string tail_of(const fs::path& file, std::uintmax_t from) {
    data_files::ReadResult read = data_files::read_whole(file);
    if (!read.ok() || read.text.size() < from) {
        return {};
    }
    return read.text.substr(static_cast<size_t>(from));
}

}  // namespace

std::vector<std::string> split_csv_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::string row;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        row += c;
        // A doubled quote inside a field flips the state twice and so leaves it unchanged; a CR LF
        // within quotes therefore stays part of its row.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '\n' && row.size() >= 2 && row[row.size() - 2] == '\r') {
            rows.push_back(std::move(row));
            row.clear();
        }
    }
    if (!row.empty()) {
        // The missing line end is added so that a row stored behind this one starts on its own
        // line.
        rows.push_back(row + "\r\n");
    }
    return rows;
}

std::optional<std::vector<std::string>> csv_row_fields(std::string_view row) {
    if (row.size() < 2 || row.substr(row.size() - 2) != "\r\n") {
        return std::nullopt;
    }
    const std::string_view body = row.substr(0, row.size() - 2);
    // Line breaks only inside quotes, where csv_row puts a field's own.
    bool quoted = false;
    for (size_t i = 0; i < body.size();) {
        const char32_t cp = next_code_point(body, i);
        if (cp == '"') {
            quoted = !quoted;
        }
        const bool line_break = quoted && (cp == '\r' || cp == '\n');
        if (cp == NOT_A_CHARACTER || ((cp < 0x20 || cp == 0x7F) && !line_break)) {
            return std::nullopt;
        }
    }
    std::vector<std::string> fields;
    std::string field;
    size_t i = 0;
    for (;;) {
        field.clear();
        if (i < body.size() && body[i] == '"') {
            ++i;
            for (;;) {
                if (i >= body.size()) {
                    return std::nullopt;  // never closed
                }
                if (body[i] == '"') {
                    if (i + 1 < body.size() && body[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += body[i++];
            }
            if (i < body.size() && body[i] != ',') {
                return std::nullopt;  // text after the closing quote
            }
        } else {
            while (i < body.size() && body[i] != ',') {
                if (body[i] == '"') {
                    return std::nullopt;
                }
                field += body[i++];
            }
        }
        fields.push_back(field);
        if (i >= body.size()) {
            return fields;
        }
        ++i;  // the comma
    }
}

bool session_log_files::is_own_log(std::string_view head, const LogFormat& format) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
    }
    if (head.empty()) {
        return true;
    }
    std::string line(head.substr(0, head.find('\n')));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // A first row may hold a line break inside quotes: the whole record.
    const std::vector<std::string> records = split_csv_rows(std::string(head));
    std::string_view header(format.header);
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) {
        header.remove_suffix(1);
    }
    if (line == header) {
        return true;
    }
    // An empty file took a first row without a header (the session log's
    // rule): the rows after it belong there too.
    const auto fields = csv_row_fields(records.front());
    return fields && format.is_row && format.is_row(*fields);
}

PendingRows::PendingRows(fs::path file, RowCheck ours, RowMend mend)
    : file_(std::move(file)), ours_(std::move(ours)), mend_(std::move(mend)) {}

fs::path PendingRows::progress_file() const {
    fs::path progress = file_;
    progress += ".progress";
    return progress;
}

std::vector<std::string> PendingRows::rows() const {
    std::vector<std::string> out;
    const data_files::ReadResult read = data_files::read_whole(file_);
    for (std::string& row : split_csv_rows(read.text)) {
        const auto fields = csv_row_fields(row);
        if (fields && (!ours_ || ours_(*fields))) {
            std::optional<std::string> mended = mend_ ? mend_(*fields) : std::nullopt;
            out.push_back(mended ? std::move(*mended) : std::move(row));
        }
    }
    return out;
}

PendingRows::Read PendingRows::read_rows() {
    Read out;
    data_files::ReadResult read = data_files::read_whole(file_);
    if (read.status == data_files::ReadStatus::absent) {
        return out;
    }
    if (!read.ok()) {
        // A folder, a link, unreadable: out of the way, so rows can wait again.
        damaged_copy_ = data_files::keep_aside(file_);
        return out;
    }
    std::string bad;
    bool mended_any = false;
    for (std::string& row : split_csv_rows(read.text)) {
        const auto fields = csv_row_fields(row);
        if (fields && (!ours_ || ours_(*fields))) {
            if (std::optional<std::string> mended = mend_ ? mend_(*fields) : std::nullopt) {
                row = std::move(*mended);
                mended_any = true;
            }
            out.rows.push_back(std::move(row));
        } else {
            bad += row;
        }
    }
    if (bad.empty() && mended_any) {
        std::string text;
        for (const std::string& row : out.rows) {
            text += row;
        }
        out.text = std::move(text);
        return out;
    }
    // A last row cut short gained a line end in the split; the copy keeps
    // the file's own bytes when nothing of it was ours.
    if (!bad.empty()) {
        damaged_copy_ = data_files::keep_aside_copy(
            file_, out.rows.empty() ? read.text : std::string_view(bad));
        if (!damaged_copy_ || !store(out.rows)) {
            // Could not be set aside: leave the file as it is and take nothing.
            out.rows.clear();
            return out;
        }
        std::string text;
        for (const std::string& row : out.rows) {
            text += row;
        }
        out.text = std::move(text);
        return out;
    }
    out.text = std::move(read.text);
    return out;
}

bool PendingRows::store(const std::vector<std::string>& rows) {
    std::error_code ec;
    if (rows.empty()) {
        fs::remove(file_, ec);
        return !ec;
    }
    std::string text;
    for (const std::string& row : rows) {
        text += row;
    }
    fs::create_directories(file_.parent_path(), ec);
    return data_files::write_atomically(file_, text);
}

bool PendingRows::add(const std::string& row) {
    Read waiting = read_rows();
    if (waiting.rows.empty() && !waiting.text.empty()) {
        return false;
    }
    waiting.rows.push_back(row);
    return store(waiting.rows);
}

size_t PendingRows::flush(const std::function<bool(const std::string&)>& append,
                          const std::vector<fs::path>& targets) {
    Read waiting = read_rows();
    std::error_code ec;
    if (waiting.rows.empty()) {
        if (waiting.text.empty()) {
            fs::remove(progress_file(), ec);
        }
        return 0;
    }
    std::string ident = identity(waiting.text);
    // A copy that died while taking these rows noted where the targets ended;
    // the rows found past there are in the log already.
    if (const auto sizes = read_progress(progress_file(), ident, targets.size())) {
        std::map<std::string, int> found;
        for (size_t i = 0; i < targets.size(); ++i) {
            if ((*sizes)[i]) {
                for (std::string& row : split_csv_rows(tail_of(targets[i], *(*sizes)[i]))) {
                    ++found[row];
                }
            }
        }
        size_t done = 0;
        while (done < waiting.rows.size() && found[waiting.rows[done]] > 0) {
            --found[waiting.rows[done]];
            ++done;
        }
        if (done > 0) {
            waiting.rows.erase(waiting.rows.begin(),
                               waiting.rows.begin() + static_cast<std::ptrdiff_t>(done));
            if (!store(waiting.rows)) {
                return waiting.rows.size() + done;
            }
            if (waiting.rows.empty()) {
                fs::remove(progress_file(), ec);
                return 0;
            }
            std::string text;
            for (const std::string& row : waiting.rows) {
                text += row;
            }
            ident = identity(text);
        }
    }
    std::string note = PROGRESS_MAGIC + "\npending " + ident + "\n";
    for (const fs::path& target : targets) {
        const std::optional<std::uintmax_t> size = size_of(target);
        note += size ? "target " + std::to_string(*size) + "\n" : std::string("target 0\n");
    }
    note += "end\n";
    // Without the note a death midway would bring rows back twice.
    if (!data_files::write_atomically(progress_file(), note)) {
        return waiting.rows.size();
    }
    size_t taken = 0;
    while (taken < waiting.rows.size()) {
        std::string bundle;
        size_t count = 0;
        while (taken + count < waiting.rows.size() &&
               (count == 0 || bundle.size() + waiting.rows[taken + count].size() <= BUNDLE_BYTES)) {
            bundle += waiting.rows[taken + count];
            ++count;
        }
        if (!append(bundle)) {
            break;
        }
        taken += count;
    }
    waiting.rows.erase(waiting.rows.begin(),
                       waiting.rows.begin() + static_cast<std::ptrdiff_t>(taken));
    if (taken > 0 && !store(waiting.rows)) {
        // The note stays: the next look finds the taken rows in the log.
        return waiting.rows.size() + taken;
    }
    fs::remove(progress_file(), ec);
    return waiting.rows.size();
}

}  // namespace hwirodam
