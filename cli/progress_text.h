#pragma once

// The words of the progress line's byte part, apart from the terminal it is drawn on.

#include <cstdint>
#include <string>

namespace varnhold {

// "[=========>          ]  45%  12.3 MiB/s  0:04 left": `copied` of `total` bytes done after
// `seconds`. The rate and the time left read "--" until a rate can be told.
std::string ByteProgressText(uint64_t copied, uint64_t total, double seconds);

}  // namespace varnhold
