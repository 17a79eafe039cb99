/*
 * Memory streams: the reader copies from the front of its span and then drops what it copied, so
 * once the span is empty every read gives 0; the writer appends and never refuses.
 */
#include "formats/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace varnhold::formats {

std::optional<size_t> MemoryByteReader::Read(std::span<uint8_t> out) {
    const size_t count = std::min(out.size(), bytes_.size());
    if (count > 0)
        std::memcpy(out.data(), bytes_.data(), count);
    bytes_ = bytes_.subspan(count);
    return count;
}

bool MemoryByteWriter::Write(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace varnhold::formats
