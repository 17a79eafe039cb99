/*
 * Hands out work memory. On Linux, requests of 1 MiB or more are aligned to 2 MiB, rounded up to a
 * multiple of 2 MiB and marked for huge pages, while other requests use malloc. std::free releases
 * both kinds.
 */
#include "sharing/work_buffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace varnhold::sharing {

#if defined(__linux__)
namespace {

constexpr size_t kLarge = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

size_t Rounded(size_t bytes) {
    // Example: 3 MiB rounds up to 4 MiB, and 1 MiB rounds up to 2 MiB.
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace
#endif

void* AcquireWorkMemory(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLarge) {
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, Rounded(bytes)) != 0)
            throw std::bad_alloc();
        // Only a hint: the kernel may decline, and the memory works the same.
        madvise(block, Rounded(bytes), MADV_HUGEPAGE);
        return block;
    }
#endif
    // A zero request asks for one byte, so a null pointer always means failure.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void ReleaseWorkMemory(void* block, size_t) noexcept {
    std::free(block);
}

}  // namespace varnhold::sharing
