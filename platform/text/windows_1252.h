#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Text the game wrote in the Windows code page, or in UTF-8, as UTF-8: valid UTF-8 sequences
// are kept as they are, and every other byte is read as Windows-1252 (its five undefined bytes
// as the C1 control of the same number). The index and the packages' name tables go through
// this one decoding, so a name reads the same from either.
std::string DecodeUtf8OrWindows1252(std::string_view bytes);

}  // namespace varnhold
