#include "huge_pages.h"

namespace varnhold {

// Large pages on Windows need a privilege ordinary users lack; the hint is simply not given.
void PreferHugePages(const void*, size_t) {}

}  // namespace varnhold
