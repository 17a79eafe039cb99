/*
 * Turns text into JSON string literals. AppendJsonString copies printable bytes and valid UTF-8
 * sequences, escapes quotes, backslashes and control characters, and puts U+FFFD in place of each
 * invalid sequence, reporting whether any was replaced. JsonString drops that report; JsonField
 * uses it to add a second key, ending in "_base64", that holds the exact bytes, so a name that is
 * not valid UTF-8 can still be recovered.
 */
#include "cli/json_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/text/utf8.h"

namespace varnhold {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Appends `text` as JsonString gives it; false when any of it is not valid UTF-8.
bool AppendJsonString(std::string& out, std::string_view text) {
    bool valid = true;
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // A byte at or above 0x80 starts a multi-byte sequence, taken whole: copied when valid,
        // else replaced, with valid cleared for the caller.
        if (byte >= 0x80) {
            const Utf8Char next = NextUtf8Char(text, i);
            if (next.valid) {
                out.append(text.substr(i, next.length));
            } else {
                out += kReplacementCharacter;
                valid = false;
            }
            i += next.length;
            continue;
        }
        switch (c) {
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
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
        ++i;
    }
    out += '"';
    return valid;
}

std::string Base64(std::string_view bytes) {
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes makes four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t taken = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        // Packs up to three bytes into 24 bits, the first byte highest; bytes past the end count
        // as zero.
        for (size_t k = 0; k < 3; ++k) {
            group <<= 8;
            if (k < taken)
                group |= static_cast<unsigned char>(bytes[i + k]);
        }
        for (size_t k = 0; k < 4; ++k)
            out += k <= taken ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string JsonField(std::string_view key, std::string_view text) {
    std::string out;
    out.append(1, '"').append(key).append("\": ");
    // For a name with an invalid byte this gives, say, "name": "…", "name_base64": "…", the second
    // field written right after the first.
    if (!AppendJsonString(out, text))
        out.append(", \"").append(key).append("_base64\": \"").append(Base64(text)).append(1, '"');
    return out;
}

}  // namespace varnhold
