#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnhold {

// One character read from UTF-8 text.
struct Utf8Char {
    char32_t code = 0;  // the code point; for an invalid byte, the byte itself
    size_t length = 1;  // bytes taken: 1 for an invalid byte
    bool valid = false;
};

// The character starting at text[i] (i < text.size()). Overlong forms, UTF-16 surrogates and
// values past U+10FFFF are invalid, so each invalid byte is read on its own.
Utf8Char NextUtf8Char(std::string_view text, size_t i);

// The code points of `text`, or nullopt when any of it is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

// Appends a code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace varnhold
