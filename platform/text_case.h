#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Changes only the ASCII letters A to Z.
std::string AsciiLower(std::string_view text);

// Simple case folding of UTF-8 text for comparisons that ignore letter case: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters fold to lower case. Bytes that are not valid
// UTF-8 are kept as they are, so folding never merges two different invalid names.
std::string FoldCase(std::string_view utf8);

bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace varnhold
