/*
 * Keeps waiting rows in a file that is read afresh on each call; the object itself remembers only
 * the path. add() and flush() both read the rows, change the list in memory and pass it to
 * store(), which replaces the file whole or removes it when nothing waits.
 */
#include "pending_rows.h"

#include "session_log_files.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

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

PendingRows::PendingRows(fs::path file) : file_(std::move(file)) {}

std::vector<std::string> PendingRows::rows() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return split_csv_rows(text);
}

bool PendingRows::store(const std::vector<std::string>& rows) {
    std::error_code ec;
    if (rows.empty()) {
        // Removing a file that does not exist is no error, so an empty list succeeds then too.
        fs::remove(file_, ec);
        return !ec;
    }
    std::string text;
    for (const std::string& row : rows) {
        text += row;
    }
    fs::create_directories(file_.parent_path(), ec);
    return session_log_files::write_atomically(file_, text);
}

bool PendingRows::add(const std::string& row) {
    std::vector<std::string> waiting = rows();
    waiting.push_back(row);
    return store(waiting);
}

size_t PendingRows::flush(const std::function<bool(const std::string&)>& append) {
    std::vector<std::string> waiting = rows();
    size_t taken = 0;
    while (taken < waiting.size() && append(waiting[taken])) {
        ++taken;
    }
    // When the first append fails nothing has changed and the file is not rewritten. An empty list
    // still goes to store(), which clears away a leftover empty file.
    if (taken > 0 || waiting.empty()) {
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(taken));
        // Should the shorter list not be stored, the file keeps rows already
        // in the log; better twice than never, and it is not expected.
        store(waiting);
    }
    return waiting.size();
}

}  // namespace hwirodam
