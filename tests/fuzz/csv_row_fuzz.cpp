// Any field values through the CSV row writer: the row ends with CR LF,
// quotes exactly the fields that need it, and reads back as the same fields.
// run_fuzz.py reads the recorded rows back with Python's csv module too.
#include "fuzz_support.h"
#include "shared_session_logger.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hwirodam::fuzz {
namespace {

bool needs_quotes(const std::string& f) { return f.find_first_of(",\"\r\n") != std::string::npos; }

struct Field {
    std::string text;
    bool quoted = false;
};

// Reads one row of the writer's dialect; fails on anything malformed.
std::vector<Field> parse_row(const std::string& row) {
    FUZZ_REQUIRE(row.size() >= 2 && row.compare(row.size() - 2, 2, "\r\n") == 0,
                 "row does not end with CR LF");
    const size_t end = row.size() - 2;
    std::vector<Field> fields;
    size_t i = 0;
    while (true) {
        Field f;
        if (i < end && row[i] == '"') {
            f.quoted = true;
            ++i;
            while (true) {
                FUZZ_REQUIRE(i < end, "quoted field not closed");
                if (row[i] == '"') {
                    if (i + 1 < end && row[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f.text += row[i++];
            }
            FUZZ_REQUIRE(i == end || row[i] == ',', "text after a closing quote");
        } else {
            while (i < end && row[i] != ',') {
                FUZZ_REQUIRE(row[i] != '"' && row[i] != '\r' && row[i] != '\n',
                             "quote or line break in an unquoted field");
                f.text += row[i++];
            }
        }
        fields.push_back(std::move(f));
        if (i == end) {
            return fields;
        }
        ++i;  // the comma
    }
}

}  // namespace
}  // namespace hwirodam::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace hwirodam::fuzz;
    FuzzedDataProvider in(data, size);
    std::vector<std::string> fields(in.ConsumeIntegralInRange<size_t>(1, 16));
    for (auto& f : fields) {
        f = in.ConsumeRandomLengthString(256);
    }
    const std::string row = hwirodam::csv_row(fields);

    const std::vector<Field> back = parse_row(row);
    FUZZ_REQUIRE(back.size() == fields.size(), "%zu fields written, %zu read back", fields.size(),
                 back.size());
    for (size_t k = 0; k < fields.size(); ++k) {
        FUZZ_REQUIRE(back[k].text == fields[k], "field %zu changed: %s -> %s", k,
                     hex(fields[k]).c_str(), hex(back[k].text).c_str());
        FUZZ_REQUIRE(back[k].quoted == needs_quotes(fields[k]), "field %zu %s quoted: %s", k,
                     back[k].quoted ? "needlessly" : "not", hex(fields[k]).c_str());
    }

    std::string line;
    for (const auto& f : fields) {
        line += hex(f) + " ";
    }
    record(line + "\t" + hex(row));
    return 0;
}
