#pragma once

#include <cstddef>

namespace varnhold {

// Asks the kernel to back the whole 2 MiB pages inside a large block, not yet touched, with
// huge pages where it allows them (transparent huge pages in "madvise" mode): one page fault
// per 2 MiB instead of 512, and fewer TLB misses when the block is read out of order. Only a
// hint: nothing changes where the kernel declines or the block is small.
void PreferHugePages(const void* block, size_t bytes);

}  // namespace varnhold
