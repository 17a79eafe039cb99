#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Appends the case folding of valid UTF-8 text to `out`, the system's way: ICU's full default
// folding on Linux; on Windows the invariant locale's lower case, which is how its file systems
// compare names. Text that cannot be folded goes in unchanged rather than lost.
void AppendUnicodeFold(std::string_view validUtf8, std::string& out);

}  // namespace varnhold
