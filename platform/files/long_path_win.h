#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// A path as Windows' wide file API takes it, whatever its length. Without help the API stops at
// MAX_PATH (260) characters unless the program declares itself long-path aware and the machine
// enables long paths; in the \\?\ form (\\?\UNC\server\share\... for a network path) it takes
// 32,767 on every Windows. So an absolute path that reaches the classic limit goes in that form,
// made whole first as the API itself would (GetFullPathNameW: "/" becomes "\", "." and ".."
// are resolved), since the form skips that step. Shorter paths, relative ones and paths already
// in a device form (\\?\, \\.\) are given as they are.
std::wstring FileApiPath(std::string_view utf8);

// The same for a path already in UTF-16.
std::wstring LongPathForm(std::wstring path);

}  // namespace varnhold
