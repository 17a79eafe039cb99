#include "platform/memory/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace varnhold {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Below this a block comes from the heap. From here on a block is rounded up to whole huge
// pages: at most one huge page is partly used, which costs less than filling it 4 KiB at a time.
constexpr size_t kLargeBlock = kHugePage / 2;

size_t MappedSize(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void PreferHugePages(const void* block, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void* AllocateLargeBlock(size_t bytes) {
    if (bytes < kLargeBlock) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes))
            return block;
        throw std::bad_alloc();
    }
    // Mapped with room to spare, then cut down to whole huge pages starting on a 2 MiB boundary.
    if (bytes > SIZE_MAX - 2 * kHugePage)
        throw std::bad_alloc();
    const size_t size = MappedSize(bytes);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const uintptr_t end = start + size + kHugePage; end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
    if (block == nullptr)
        return;
    if (bytes < kLargeBlock)
        std::free(block);
    else
        ::munmap(block, MappedSize(bytes));
}

}  // namespace varnhold
