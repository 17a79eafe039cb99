#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// `text` as a JSON string, quotes included. ", \ and control characters are escaped (\t, \n
// and the like, else \u00XX); valid UTF-8 passes through as it is. A byte that is not part of
// valid UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string JsonString(std::string_view text);

}  // namespace varnhold
