#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace varnhold {

// Asks the kernel to back the whole 2 MiB pages inside a large block, not yet touched, with
// huge pages where it allows them (transparent huge pages in "madvise" mode): one page fault
// per 2 MiB instead of 512, and fewer TLB misses when the block is read out of order. Only a
// hint: nothing changes where the kernel declines or the block is small.
void PreferHugePages(const void* block, size_t bytes);

// A block of at least `bytes` for a large table or text. On Linux, from 1 MiB on it is made of
// whole 2 MiB pages on a 2 MiB boundary, backed by huge pages where the kernel allows them, so
// filling it costs a page fault per 2 MiB rather than per 4 KiB (on a virtual machine a fault can
// cost 10 µs); at most the last of them is used in part. Smaller blocks, and every block on
// Windows (whose large pages need a privilege players lack), come from the ordinary heap.
// Throws std::bad_alloc when there is no memory.
void* AllocateLargeBlock(size_t bytes);
// Gives back a block from AllocateLargeBlock of that same size.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

// An allocator for containers that grow large (an index of 100,000 keys, a list of as many
// files), through AllocateLargeBlock.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* block, size_t n) noexcept { FreeLargeBlock(block, n * sizeof(T)); }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

// Text held in such a block: a whole file read into memory, a listing's names.
using LargeText = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;

}  // namespace varnhold
