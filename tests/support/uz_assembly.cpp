/*
 * Assembles uz-format inputs by hand for decoder tests. BlockStreamOf run-length encodes the data
 * and block-sorts it. UzFromBlockStream applies move-to-front, plus a second run-length pass for
 * kUzTagVariant, and then UzFromCodedStream writes the Huffman tree and codes after a
 * tag/name/count header. HandBits writes raw bits for streams the encoders would never produce.
 */
#include "support/uz_assembly.h"

#include <array>
#include <span>

#include "formats/internal/bit_writer.h"
#include "formats/internal/bwt_block.h"
#include "formats/internal/huffman_code.h"
#include "formats/internal/move_to_front.h"
#include "formats/internal/run_length.h"
#include "formats/uz_format.h"

namespace varnhold::test {

HandBits& HandBits::Bit(bool bit) {
    // A fresh zero byte starts every eighth bit, and bit n lands at position n % 8: Bit(1),
    // Bit(0), Bit(1) gives 0x05.
    if (used_ % 8 == 0)
        bytes_.push_back(0);
    if (bit)
        bytes_.back() |= static_cast<uint8_t>(1u << (used_ % 8));
    ++used_;
    return *this;
}

HandBits& HandBits::Byte(uint8_t byte) {
    for (int i = 0; i < 8; ++i)
        Bit((byte >> i) & 1);
    return *this;
}

// Only '1' sets a bit; any other character writes a zero.
HandBits& HandBits::Path(std::string_view path) {
    for (const char step : path)
        Bit(step == '1');
    return *this;
}

void AppendI32(Bytes& bytes, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    // Little-endian: 0x01020304 appends 04 03 02 01, and negative values go in as their
    // two's-complement bits.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

Bytes UzStart(int32_t tag, std::string_view name, int32_t count) {
    Bytes bytes;
    AppendI32(bytes, tag);
    // The length byte counts the closing zero, so "Test.u" gives 7, and a name can have at most
    // 254 characters.
    bytes.push_back(static_cast<uint8_t>(name.size() + 1));  // short names only
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    AppendI32(bytes, count);
    return bytes;
}

Bytes UzFromCodedStream(int32_t tag, const Bytes& stream) {
    using namespace formats;
    std::array<uint64_t, 256> counts{};
    for (const uint8_t byte : stream)
        ++counts[byte];
    const HuffmanCode code(counts);
    BitWriter bits;
    code.WriteTree(bits);
    code.WriteCodes(stream, bits);
    bits.Finish();
    // The count in the header is the length of the stream before Huffman coding.
    Bytes uz = UzStart(tag, "Test.u", static_cast<int32_t>(stream.size()));
    uz.insert(uz.end(), bits.bytes().begin(), bits.bytes().end());
    return uz;
}

Bytes UzFromBlockStream(int32_t tag, const Bytes& blocks) {
    using namespace formats;
    Bytes stream = blocks;
    MoveToFrontEncoder().Encode(stream);
    if (tag != kUzTagVariant)
        return UzFromCodedStream(tag, stream);
    RunLengthEncoder runLength;
    Bytes coded;
    runLength.Encode(stream, coded);
    runLength.Finish(coded);
    return UzFromCodedStream(tag, coded);
}

Bytes SortedBlocks(const Bytes& runLengthStream) {
    using namespace formats;
    Bytes blocks;
    BlockSorter sorter;
    // Blocks of at most kBwtBlockLimit bytes are each sorted alone into one output, so a stream
    // one byte over the limit gives two blocks.
    for (size_t at = 0; at < runLengthStream.size(); at += kBwtBlockLimit) {
        const size_t length = std::min(kBwtBlockLimit, runLengthStream.size() - at);
        sorter.Sort(std::span<const uint8_t>(runLengthStream).subspan(at, length), blocks);
    }
    return blocks;
}

Bytes BlockStreamOf(const Bytes& original) {
    formats::RunLengthEncoder runLength;
    Bytes stream;
    runLength.Encode(original, stream);
    runLength.Finish(stream);
    return SortedBlocks(stream);
}

}  // namespace varnhold::test
