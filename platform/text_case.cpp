/*
 * Folds case with a fixed set of one-to-one mappings rather than a library. FoldCase walks UTF-8
 * with NextUtf8Char and passes each valid code point through FoldCodePoint. It copies unchanged
 * characters and invalid bytes straight from the input and re-encodes only those that changed.
 */
#include "text_case.h"

#include <cstdint>

#include "utf8.h"

namespace varnhold {

namespace {

char32_t FoldCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c < 0x80)
        return c;
    // Latin-1 capitals sit 32 below their small letters; 0xD7 inside their run is kept as it is.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    // Latin Extended-A: upper and lower case alternate, with two runs offset by one.
    if (c >= 0x100 && c <= 0x137)
        return c | 1;
    // In this run capitals are odd: 0x139 becomes 0x13A, while the even small letters stay.
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;  // Greek capitals
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;  // Cyrillic capitals
    // These capitals sit 80 below their small forms: 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch + 32);
    }
    return out;
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<uint8_t>(utf8[i]);
        if (b0 < 0x80) {
            out += (b0 >= 'A' && b0 <= 'Z') ? static_cast<char>(b0 + 32) : static_cast<char>(b0);
            ++i;
            continue;
        }
        const Utf8Char c = NextUtf8Char(utf8, i);
        // An invalid byte keeps its own value as code, so it always takes the copy branch below.
        const char32_t folded = c.valid ? FoldCodePoint(c.code) : c.code;
        if (folded == c.code) {
            out.append(utf8.substr(i, c.length));  // an invalid byte stays as it is
        } else {
            AppendUtf8(out, folded);
        }
        i += c.length;
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Identical bytes are equal without folding either side.
    if (a == b)
        return true;
    return FoldCase(a) == FoldCase(b);
}

}  // namespace varnhold
