#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Windows' wide (UTF-16) API takes every name a folder can hold; the program keeps text as
// UTF-8. Bytes that are not UTF-8 become U+FFFD on the way in.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace varnhold
