#include "platform/text/printable_text.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace varnhold {

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
    char escaped[12];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

}  // namespace

bool ShownAsEscape(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x061C || code == 0x200E ||
           code == 0x200F || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
            continue;
        }
        if (byte < 0x80) {
            if (byte == '\t')
                out += "\\t";
            else if (byte == '\n')
                out += "\\n";
            else if (byte == '\r')
                out += "\\r";
            else
                AppendEscape(out, "\\x%02x", byte);
            ++i;
            continue;
        }
        const Utf8Char next = NextUtf8Char(text, i);
        if (!next.valid)
            AppendEscape(out, "\\x%02x", byte);
        else if (ShownAsEscape(next.code))
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(next.code));
        else
            out.append(text.substr(i, next.length));
        i += next.length;
    }
    return out;
}

}  // namespace varnhold
