#include "formats/internal/work_buffer.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace varnhold::formats {
namespace {

constexpr size_t kLarge = size_t{512} << 10;
constexpr size_t kHugePage = size_t{2} << 20;
// Large blocks given back are kept for the next codec call, up to this many: a call's blocks
// then cost neither page faults nor the kernel clearing them again.
constexpr size_t kKept = 16;

size_t Rounded(size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

struct Kept {
    std::mutex mutex;
    std::vector<std::pair<void*, size_t>> blocks;  // each with its rounded size
};

Kept& KeptBlocks() {
    static Kept* kept = new Kept;  // never destroyed: threads may give blocks back at exit
    return *kept;
}

}  // namespace

void* AcquireWorkMemory(size_t bytes) {
    if (bytes >= kLarge) {
        const size_t rounded = Rounded(bytes);
        Kept& kept = KeptBlocks();
        {
            std::lock_guard lock(kept.mutex);
            for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
                if (it->second == rounded) {
                    void* block = it->first;
                    kept.blocks.erase(it);
                    return block;
                }
            }
        }
        return NewLargeWorkBlock(rounded);
    }
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void ReleaseWorkMemory(void* block, size_t bytes) noexcept {
    if (block && bytes >= kLarge) {
        Kept& kept = KeptBlocks();
        std::lock_guard lock(kept.mutex);
        if (kept.blocks.size() < kKept) {
            kept.blocks.emplace_back(block, Rounded(bytes));
            return;
        }
    }
    std::free(block);
}

}  // namespace varnhold::formats
