#pragma once

// UTF-8 to code points and back, strictly: no overlong forms, no surrogates, nothing past
// U+10FFFF. The stored names of .uz files and the name check use it.

#include <optional>
#include <string>
#include <string_view>

namespace varnhold::sharing {

// nullopt when `text` is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
// `code` must be a scalar value (not a surrogate, at most U+10FFFF).
void AppendUtf8(char32_t code, std::string& out);

}  // namespace varnhold::sharing
