/*
 * Everything written goes into one growing vector, and Read advances a cursor that Rewind sets
 * back to zero.
 */
#include "formats/spill_store.h"

#include <algorithm>
#include <cstring>

namespace varnhold::formats {

bool MemorySpillStore::Write(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

bool MemorySpillStore::Rewind() {
    read_ = 0;
    return true;
}

std::optional<size_t> MemorySpillStore::Read(std::span<uint8_t> out) {
    // read_ never passes bytes_.size(), so the subtraction cannot underflow; at the end each Read
    // returns 0.
    const size_t count = std::min(out.size(), bytes_.size() - read_);
    if (count > 0)
        std::memcpy(out.data(), bytes_.data() + read_, count);
    read_ += count;
    return count;
}

}  // namespace varnhold::formats
