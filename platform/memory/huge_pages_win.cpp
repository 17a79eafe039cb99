#include "platform/memory/huge_pages.h"

#include <cstdlib>

namespace varnhold {

// Large pages on Windows need a privilege ordinary users lack; the hint is simply not given,
// and large blocks come from the heap like any other.
void PreferHugePages(const void*, size_t) {}

void* AllocateLargeBlock(size_t bytes) {
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes))
        return block;
    throw std::bad_alloc();
}

void FreeLargeBlock(void* block, size_t) noexcept {
    std::free(block);
}

}  // namespace varnhold
