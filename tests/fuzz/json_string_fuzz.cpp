// Any bytes through the JSON string writer: the literal is printable ASCII,
// well-formed JSON, and denotes exactly the text read as UTF-8 with one
// U+FFFD for each byte outside a well-formed sequence.
#include "fuzz_support.h"
#include "web_dom_overlay.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hwirodam::fuzz {
namespace {

// Sends the input through json_string and judges the result twice. The bytes are decoded by the
// independent reader in fuzz_support.h; parse_literal then turns the output back into code points,
// which must equal the decoded ones, and expected_literal builds the exact spelling required. The
// first check catches a wrong meaning, the second a valid but different spelling, such as an
// escaped slash. The printable-ASCII check must come before both, because parse_literal takes each
// plain byte as one code point. A failed check aborts, so only inputs that pass are recorded.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;  // upper-case digits are not the agreed form either
}

// Reads a JSON string literal as JSON defines it; fails on anything else.
std::u32string parse_literal(const std::string& lit) {
    FUZZ_REQUIRE(lit.size() >= 2 && lit.front() == '"' && lit.back() == '"', "literal %s",
                 lit.c_str());
    std::u32string out;
    // The index of the closing quote, which the loops below treat as the end of the content.
    const size_t end = lit.size() - 1;
    auto read_u = [&](size_t& i) -> char32_t {
        // i + 5 may equal end, but the last digit is then the closing quote, which hex_value
        // rejects.
        FUZZ_REQUIRE(i + 5 <= end && lit[i + 1] == 'u', "bad \\u escape in %s", lit.c_str());
        char32_t v = 0;
        for (size_t k = 2; k < 6; ++k) {
            const int d = hex_value(lit[i + k]);
            FUZZ_REQUIRE(d >= 0, "bad hex digit in %s", lit.c_str());
            // For d718 the value goes 13, 215, 3441, 55064, which is 0xD718.
            v = v * 16 + static_cast<char32_t>(d);
        }
        i += 6;
        return v;
    };
    for (size_t i = 1; i < end;) {
        const char c = lit[i];
        FUZZ_REQUIRE(c != '"', "unescaped quote inside %s", lit.c_str());
        if (c != '\\') {
            out += static_cast<char32_t>(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        FUZZ_REQUIRE(i + 1 < end, "escape cut off in %s", lit.c_str());
        const char e = lit[i + 1];
        const char* shorts = "\"\\/bfnrt";
        const char* values = "\"\\/\b\f\n\r\t";
        // The two strings are paired by index: n is at 5 in shorts, and values[5] is the line
        // feed. The length 8 leaves out the terminating null, so a null byte never matches.
        if (const char* p = std::char_traits<char>::find(shorts, 8, e)) {
            out += static_cast<char32_t>(values[p - shorts]);
            i += 2;
            continue;
        }
        char32_t v = read_u(i);
        if (v >= 0xD800 && v <= 0xDBFF) {
            const char32_t low = read_u(i);
            FUZZ_REQUIRE(low >= 0xDC00 && low <= 0xDFFF, "high surrogate alone in %s", lit.c_str());
            // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
        } else {
            FUZZ_REQUIRE(v < 0xDC00 || v > 0xDFFF, "low surrogate alone in %s", lit.c_str());
        }
        out += v;
    }
    return out;
}

// The one form the writer is to produce.
std::string expected_literal(const std::vector<Unit>& units) {
    std::string out = "\"";
    // An escape takes six characters and the terminating null, and larger code points are split
    // before u is called, so v never needs more than four digits.
    char buf[8];
    auto u = [&](unsigned v) {
        std::snprintf(buf, sizeof buf, "\\u%04x", v);
        out += buf;
    };
    for (const Unit& unit : units) {
        const char32_t cp = unit.cp;
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (cp >= 0x20 && cp <= 0x7E) {
                    out += static_cast<char>(cp);
                } else if (cp > 0xFFFF) {
                    // The reverse of the joining in parse_literal: 0x1F600 less 0x10000 is 0xF600,
                    // whose top bits 0x3D give D83D and low bits 0x200 give DE00.
                    u(0xD800 + ((cp - 0x10000) >> 10));
                    u(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    u(cp);
                }
        }
    }
    return out + "\"";
}

}  // namespace
}  // namespace hwirodam::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace hwirodam::fuzz;
    // The length comes from size, so null bytes inside the input are kept as text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = hwirodam::json_string(text);

    for (char c : out) {
        FUZZ_REQUIRE(c >= 0x20 && c <= 0x7E, "byte %02x in the output for %s",
                     static_cast<unsigned char>(c), hex(text).c_str());
    }
    const std::vector<Unit> units = decode(text);
    std::u32string want;
    for (const Unit& u : units) {
        want += u.cp;
    }
    FUZZ_REQUIRE(parse_literal(out) == want, "%s reads back as other text than %s", out.c_str(),
                 hex(text).c_str());
    FUZZ_REQUIRE(out == expected_literal(units), "%s for %s, expected %s", out.c_str(),
                 hex(text).c_str(), expected_literal(units).c_str());

    // The input is in hex and the output is printable ASCII, so the tab can only be the separator.
    record(hex(text) + "\t" + out);
    return 0;
}
