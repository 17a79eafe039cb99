/*
 * Decides whether a name read from a file may serve as a file name, by its code points rather than
 * its bytes.
 */
#include "formats/portable_file_name.h"

#include "platform/text/utf8.h"

namespace varnhold::formats {

bool IsPortableFileName(std::string_view utf8) {
    if (utf8.empty() || utf8 == "." || utf8 == "..")
        return false;
    const std::optional<std::u32string> codes = DecodeUtf8(utf8);
    if (!codes)
        return false;
    for (const char32_t code : *codes) {
        // The test works on decoded code points, so a character whose UTF-8 bytes fall in
        // 0x80..0x9F passes, while U+0080..U+009F themselves are refused.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == U'/' || code == U'\\' ||
            code == U':')
            return false;
    }
    return true;
}

}  // namespace varnhold::formats
