// Strict UTF-8 decoding, shared by word wrapping and the JSON writer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace hwirodam {

// A path from UTF-8 text (SDL's paths, our own literals), read as UTF-8 on
// every system, as std::filesystem::u8path did before C++20 deprecated it.
inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Decodes the sequence at text[i] into `out` and returns its length, or 0
// when the bytes there are not well-formed UTF-8 (a stray or truncated byte,
// an overlong form, a surrogate, a value past U+10FFFF).
inline std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    out = cp;
    return length;
}

// Stands for a malformed byte: it is no character, and so no white space.
inline constexpr char32_t NOT_A_CHARACTER = 0xFFFFFFFF;

// Decodes the code point at `i` and advances `i` past it. A malformed
// sequence consumes one byte and gives NOT_A_CHARACTER, so broken text never
// loops or reads past the end.
inline char32_t next_code_point(std::string_view text, std::size_t& i) {
    char32_t cp = 0;
    const std::size_t length = decode_utf8(text, i, cp);
    if (length == 0) {
        ++i;
        return NOT_A_CHARACTER;
    }
    i += length;
    return cp;
}

}  // namespace hwirodam
