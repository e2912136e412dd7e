// Shared pieces of the fuzz targets: a failing check that stops the run, an
// independent UTF-8 reader, and the record file that run_fuzz.py hands to
// Python afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam::fuzz {

// libFuzzer keeps the input that made us abort as a crash file.
#define FUZZ_REQUIRE(cond, ...)                                                           \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                            \
            std::fprintf(stderr, "\n");                                                   \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline constexpr char32_t REPLACEMENT = 0xFFFD;

// Length of the well-formed UTF-8 sequence at `i` (Unicode's table of
// well-formed byte sequences), or 0 when none starts there.
inline size_t well_formed_length(std::string_view s, size_t i) {
    auto at = [&](size_t k) -> int {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1;
    };
    auto in = [](int b, int lo, int hi) { return b >= lo && b <= hi; };
    const int b0 = at(0);
    if (in(b0, 0x00, 0x7F)) {
        return 1;
    }
    if (in(b0, 0xC2, 0xDF)) {
        return in(at(1), 0x80, 0xBF) ? 2 : 0;
    }
    int lo = 0x80;
    int hi = 0xBF;
    size_t len = 0;
    if (b0 == 0xE0) {
        lo = 0xA0, len = 3;
    } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
        len = 3;
    } else if (b0 == 0xED) {
        hi = 0x9F, len = 3;
    } else if (b0 == 0xF0) {
        lo = 0x90, len = 4;
    } else if (in(b0, 0xF1, 0xF3)) {
        len = 4;
    } else if (b0 == 0xF4) {
        hi = 0x8F, len = 4;
    } else {
        return 0;
    }
    if (!in(at(1), lo, hi)) {
        return 0;
    }
    for (size_t k = 2; k < len; ++k) {
        if (!in(at(k), 0x80, 0xBF)) {
            return 0;
        }
    }
    return len;
}

struct Unit {
    char32_t cp;    // REPLACEMENT for a byte outside any well-formed sequence
    size_t offset;  // where it starts in the text
    size_t length;  // bytes it spans
};

// The text as characters; every byte of an ill-formed sequence is a unit of its own.
inline std::vector<Unit> decode(std::string_view s) {
    std::vector<Unit> out;
    for (size_t i = 0; i < s.size();) {
        const size_t len = well_formed_length(s, i);
        if (len == 0) {
            out.push_back({REPLACEMENT, i, 1});
            ++i;
            continue;
        }
        const auto b = [&](size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
        };
        char32_t cp = 0;
        switch (len) {
            case 1:
                cp = b(0);
                break;
            case 2:
                cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
                break;
            case 3:
                cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
                break;
            default:
                cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                     (b(3) & 0x3F);
                break;
        }
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
}

inline std::string hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Records for the Python check, when HWIRODAM_FUZZ_RECORDS names a file.
inline std::FILE* record_file() {
    static std::FILE* file = [] {
        const char* path = std::getenv("HWIRODAM_FUZZ_RECORDS");
        return path != nullptr && *path != '\0' ? std::fopen(path, "ab") : nullptr;
    }();
    return file;
}

inline void record(const std::string& line) {
    if (std::FILE* f = record_file()) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
}

}  // namespace hwirodam::fuzz
