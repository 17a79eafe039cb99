/*
 * Converts strictly between UTF-8 and code points: DecodeUtf8 refuses the whole text on any bad
 * sequence, and AppendUtf8 writes one scalar value in its shortest form.
 */
#include "sharing/utf8_code_points.h"

#include <cstdint>

namespace varnhold::sharing {

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string codes;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<uint8_t>(text[at]);
        size_t length = 0;
        char32_t code = 0;
        // least is the smallest value that needs this length, so anything below it is an overlong
        // form. For example, C0 80 decodes to 0, which is below 0x80, and is refused.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            // Continuation bytes (10xxxxxx) and lead bytes from F8 up land here.
            return std::nullopt;
        }
        if (at + length > text.size())
            return std::nullopt;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<uint8_t>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            code = code << 6 | (next & 0x3F);
        }
        // F4 90 80 80, and leads F5 to F7, give values past 0x10FFFF and are refused here, as are
        // encoded surrogates.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        codes.push_back(code);
        at += length;
    }
    // Empty text gives an empty string, not nullopt.
    return codes;
}

// The precondition is not checked. Example: U+20AC gives E2 82 AC.
void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace varnhold::sharing
