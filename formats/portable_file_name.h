#pragma once

// Whether a name read from a file (the original's name a .uz stores) may be used as the name
// of a file in a folder of the caller's choosing, on any system: valid UTF-8, not empty, not
// "." or "..", and without "/", "\", ":" or control characters (U+0000..U+001F, U+007F and
// U+0080..U+009F). Anything else is left to the caller (letter case, reserved names).
// Stricter than the catalog's IsPlainFileName (catalog/transfer.h), which takes the index's
// names as the game wrote them, byte by byte.

#include <string_view>

namespace varnhold::formats {

bool IsPortableFileName(std::string_view utf8);

}  // namespace varnhold::formats
