#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Working memory of a codec's blocks (the suffix array of a sorted block, the links of an
// unsorted one, the rows of the blocks a .uz reader has under way), kept across the blocks it
// serves. Resizing leaves the elements as they were or unset: the codecs write every element
// before reading it, so nothing is cleared.
// From 512 KiB on the memory is whole 2 MiB pages on a 2 MiB boundary, which Linux backs with
// huge pages where it allows them (transparent huge pages in "madvise" mode): one page fault
// per 2 MiB instead of 512, and on a virtual machine a fault costs microseconds. Elsewhere, or
// when the kernel declines, it is ordinary memory. Up to 16 such blocks (32 MiB) given back
// are kept for later codec calls, which then neither fault nor have the kernel clear them.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace varnhold::formats {

// Raw blocks for WorkBuffer; Release takes the size Acquire was given.
void* AcquireWorkMemory(size_t bytes);
void ReleaseWorkMemory(void* block, size_t bytes) noexcept;

// A new large block of `bytes`, whole 2 MiB pages, each system's own way: on a 2 MiB boundary
// with huge pages asked for (work_buffer_posix.cpp), or ordinary memory (work_buffer_win.cpp).
// Given back with std::free; throws std::bad_alloc when there is no memory.
void* NewLargeWorkBlock(size_t bytes);

template <class T>
class WorkBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer() { ReleaseWorkMemory(data_, capacity_ * sizeof(T)); }

    // Makes room for `size` elements, keeping none of the old ones when it must grow.
    void Resize(size_t size) {
        if (size > capacity_) {
            void* grown = AcquireWorkMemory(size * sizeof(T));
            ReleaseWorkMemory(data_, capacity_ * sizeof(T));
            data_ = static_cast<T*>(grown);
            capacity_ = size;
        }
        size_ = size;
    }
    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace varnhold::formats
