#include "platform/text/printable_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/utf8.h"

namespace varnhold {

namespace {

// The length of the run of printable ASCII (U+0020 to U+007E) that `text` starts with, eight
// bytes at a time.
size_t PlainAsciiRun(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        // Subtracting 0x20 borrows into a byte's top bit only when that byte is below 0x20;
        // masking with ~word drops bytes whose top bit was already set, and the next test catches
        // those.
        const uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;  // a byte under 0x20
        // Adding 1 sets the top bit of 0x7F, and OR with the word catches bytes of 0x80 and up;
        // for 'A', 0x42 | 0x41 = 0x43, which leaves the top bit clear.
        const uint64_t above = ((word + kOnes) | word) & kHigh;        // a byte over 0x7E
        if ((below | above) != 0)
            break;
    }
    // The last bytes short of a word, and the bytes of a word that held a stop byte, are checked
    // one at a time.
    while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F)
        ++i;
    return i;
}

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

void AppendPrintableText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Nearly every name is plain ASCII throughout: copied a run at a time.
        const size_t run = PlainAsciiRun(text.substr(i));
        out.append(text.data() + i, run);
        i += run;
        if (i == text.size())
            break;
        const auto byte = static_cast<unsigned char>(text[i]);
        // The run stopped here, so a byte below 0x80 is a control character or DEL.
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
        // A byte of 0x80 or above starts a multi-byte character, which is decoded whole so that
        // its bytes are kept or escaped together.
        const Utf8Char next = NextUtf8Char(text, i);
        if (!next.valid)
            AppendEscape(out, "\\x%02x", byte);
        else if (ShownAsEscape(next.code))
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(next.code));
        else
            out.append(text.substr(i, next.length));
        i += next.length;
    }
}

std::string PrintableText(std::string_view text) {
    std::string out;
    // Reserves the input's size, which is the result's exact length when nothing needs an escape.
    out.reserve(text.size());
    AppendPrintableText(out, text);
    return out;
}

}  // namespace varnhold
