#include "formats/internal/work_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace varnhold::formats {

void* NewLargeWorkBlock(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0)
        throw std::bad_alloc();
    // Only a hint: the kernel may decline, and the memory works the same.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

}  // namespace varnhold::formats
