#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// `text` as a JSON string, quotes included. ", \ and control characters are escaped (\t, \n
// and the like, else \u00XX); valid UTF-8 passes through as it is. A byte that is not part of
// valid UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string JsonString(std::string_view text);

// A member of a JSON object: `"key": ` and JsonString(text). A path from the disk may be any
// bytes, which that string cannot give exactly; so when `text` is not valid UTF-8 a second
// member follows, `"key_base64": ` and its exact bytes in base64 (RFC 4648, padded). `key` is
// plain ASCII.
std::string JsonField(std::string_view key, std::string_view text);

}  // namespace varnhold
