/*
 * Turns mixed bytes into UTF-8 by keeping each valid UTF-8 sequence as it is and re-encoding every
 * other byte as a single code point.
 */
#include "platform/text/windows_1252.h"

#include "platform/text/utf8.h"

namespace varnhold {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five it leaves undefined map to the C1 control of the
// same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string DecodeUtf8OrWindows1252(std::string_view bytes) {
    std::string out;
    // A lower bound: each byte taken from the code page grows to two or three bytes.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const Utf8Char next = NextUtf8Char(bytes, i);
        if (next.valid) {
            out.append(bytes.substr(i, next.length));
            i += next.length;
        } else {
            // Bytes 0xA0 to 0xFF become the code point of the same value, so a lone 0xE9 is
            // written as C3 A9; 0x80 to 0x9F go through the table.
            AppendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
            ++i;
        }
    }
    return out;
}

}  // namespace varnhold
