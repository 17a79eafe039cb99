/*
 * Decodes and encodes UTF-8 one code point at a time. NextUtf8Char reads the sequence at a byte
 * offset and, when it is malformed, reports just the lead byte as invalid so a caller steps on by
 * one. DecodeUtf8 walks a whole string with it and fails on the first invalid byte, and AppendUtf8
 * does the reverse.
 */
#include "platform/text/utf8.h"

namespace varnhold {

Utf8Char NextUtf8Char(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const Utf8Char invalid{lead, 1, false};
    if (lead < 0x80)
        return {lead, 1, true};

    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // Lead byte 110xxxxx starts two bytes, 1110xxxx three and 11110xxx four; continuation bytes
    // 10xxxxxx and 0xF8 to 0xFF fall through to invalid.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return invalid;
    }
    // Checked as a subtraction, which cannot wrap since i < text.size().
    if (length > text.size() - i)
        return invalid;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return invalid;
        // Six payload bits per continuation byte: C3 A9 starts with 0x03, then (0x03 << 6) | 0x29
        // = 0xE9.
        code = (code << 6) | (next & 0x3Fu);
    }
    // The minimum rejects overlong forms such as C0 80, which would yield 0, below 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return invalid;
    return {code, length, true};
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string codes;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char next = NextUtf8Char(text, at);
        if (!next.valid)
            return std::nullopt;
        codes.push_back(next.code);
        at += next.length;
    }
    return codes;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace varnhold
