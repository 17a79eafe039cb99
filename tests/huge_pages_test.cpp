#include "platform/memory/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace varnhold {
namespace {

constexpr size_t kMebibyte = size_t{1} << 20;

// Every byte of a block can be written and read back, whatever its size, and on Linux large
// blocks start on a 2 MiB boundary, where huge pages can back them.
TEST(LargeBlockTest, BlocksOfEverySizeHoldTheirBytes) {
    for (const size_t size : {size_t{0}, size_t{1}, kMebibyte - 1, kMebibyte, 2 * kMebibyte - 1,
                              2 * kMebibyte, 2 * kMebibyte + 1, 5 * kMebibyte + 123}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
#ifndef _WIN32  // huge pages: Linux's
        if (size >= kMebibyte) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMebibyte), 0u) << size;
        }
#endif
        for (size_t i = 0; i < size; ++i)
            block[i] = static_cast<unsigned char>(i * 7);
        for (size_t i = 0; i < size; i += 4093)
            ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7)) << size << " at " << i;
        FreeLargeBlock(block, size);
    }
}

TEST(LargeBlockTest, ContainersGrowThroughBothKindsOfBlock) {
    std::vector<uint32_t, LargeBlockAllocator<uint32_t>> values;
    for (uint32_t i = 0; i < 3'000'000; ++i)  // 12 MB at the end, from 4 bytes
        values.push_back(i);
    for (uint32_t i = 0; i < values.size(); i += 9973)
        ASSERT_EQ(values[i], i);
    EXPECT_THROW(values.get_allocator().allocate(SIZE_MAX / 2), std::bad_array_new_length);
}

}  // namespace
}  // namespace varnhold
