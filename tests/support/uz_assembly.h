#pragma once

// .uz files put together in tests: by hand from the format's description (a bit writer and
// trees written bit by bit), or from a chosen stream of sorted blocks through the coder's own
// later stages, to reach a damaged block or run behind sound outer layers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold::test {

using Bytes = std::vector<uint8_t>;

// Bits, the first in the lowest bit of the first byte; the last byte filled with 0 bits.
class HandBits {
public:
    HandBits& Bit(bool bit);
    HandBits& Byte(uint8_t byte);  // 8 bits, lowest first
    // A code as a path from the root: "101" is child 1, then 0, then 1.
    HandBits& Path(std::string_view path);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    unsigned used_ = 0;
};

void AppendI32(Bytes& bytes, int32_t value);
// Tag, a one-byte stored name and the Huffman stage's count, as written by hand.
Bytes UzStart(int32_t tag, std::string_view name, int32_t count);

// What the Huffman stage codes, coded behind a tag and the stored name "Test.u".
Bytes UzFromCodedStream(int32_t tag, const Bytes& stream);
// A stream of sorted blocks (headers and rows, as the Burrows-Wheeler stage stores them)
// through move-to-front, the second run-length stage for 5678 and Huffman coding.
Bytes UzFromBlockStream(int32_t tag, const Bytes& blocks);
// A run-length stream sorted into blocks, as the encoder cuts it.
Bytes SortedBlocks(const Bytes& runLengthStream);
// The original run-length coded and sorted into blocks.
Bytes BlockStreamOf(const Bytes& original);

}  // namespace varnhold::test
