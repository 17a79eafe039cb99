/*
 * Advises huge pages for the whole 2 MiB pages inside a block: the start is rounded up, the end
 * rounded down, and nothing happens when none fits.
 */
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace varnhold {

void PreferHugePages(const void* block, size_t bytes) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace varnhold
