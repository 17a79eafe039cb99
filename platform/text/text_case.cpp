#include "platform/text/text_case.h"

#include "platform/text/unicode_fold.h"
#include "platform/text/utf8.h"

namespace varnhold {

namespace {

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

char AsciiLowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        ch = AsciiLowerChar(ch);
    return out;
}

void FoldCaseInto(std::string_view utf8, std::string& out) {
    out.clear();
    size_t i = 0;
    // Nearly every name is ASCII: fold it byte by byte.
    while (i < utf8.size() && IsAscii(utf8[i]))
        out += AsciiLowerChar(utf8[i++]);
    while (i < utf8.size()) {
        // The longest run of valid UTF-8 goes to ICU; an invalid byte stays as it is.
        const size_t start = i;
        while (i < utf8.size()) {
            if (IsAscii(utf8[i])) {
                ++i;
                continue;
            }
            const Utf8Char next = NextUtf8Char(utf8, i);
            if (!next.valid)
                break;
            i += next.length;
        }
        if (i > start)
            AppendUnicodeFold(utf8.substr(start, i - start), out);
        if (i < utf8.size())
            out += utf8[i++];
    }
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    FoldCaseInto(utf8, out);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const auto ascii = [](std::string_view s) {
        for (const char c : s) {
            if (!IsAscii(c))
                return false;
        }
        return true;
    };
    // Only when both are ASCII can they be compared byte by byte: some other letters fold to
    // ASCII ones (the Kelvin sign to "k").
    if (ascii(a) && ascii(b))
        return EqualsAsciiNoCase(a, b);
    return FoldCase(a) == FoldCase(b);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i]))
            return false;
    }
    return true;
}

}  // namespace varnhold
