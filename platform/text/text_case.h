#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Changes only the ASCII letters A to Z.
std::string AsciiLower(std::string_view text);

// Full Unicode case folding (the system's, see unicode_fold.h) of UTF-8 text, for comparisons
// that ignore letter case: "Ǎrena" and "ǎrena", "ＡＢ" and "ａｂ", "Straße" and "STRASSE" fold
// alike. ASCII text takes a fast path without ICU. Bytes that are not valid UTF-8 are kept as they
// are, so folding never merges two names that differ in such bytes.
std::string FoldCase(std::string_view utf8);
// The same, written over `out`, whose memory is reused: for folding many names in a loop.
void FoldCaseInto(std::string_view utf8, std::string& out);

bool EqualsNoCase(std::string_view a, std::string_view b);
// Equal but for the case of the ASCII letters A to Z; every other byte must match as it is.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

}  // namespace varnhold
