// Stages of .uz checked on their own: block sorting through a suffix array against sorting the
// rows one by one as the format describes, the Huffman code's length limit on counts that would
// make deeper trees, and run-length decoding, which reads several bytes at a time, in pieces
// that cut its input anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/bit_reader.h"
#include "formats/internal/bit_writer.h"
#include "formats/internal/bwt_block.h"
#include "formats/internal/huffman_code.h"
#include "formats/internal/huffman_decoder.h"
#include "formats/internal/little_endian.h"
#include "formats/internal/run_length.h"

namespace varnhold::formats {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows as the format defines them: positions 0..n sorted by comparing the bytes from each as
// far as the shorter suffix goes, and a suffix that begins another after it.
Bytes SortedByDefinition(const Bytes& block) {
    const size_t n = block.size();
    std::vector<size_t> rows(n + 1);
    std::iota(rows.begin(), rows.end(), 0);
    std::sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
        for (size_t i = 0; i < n - std::max(a, b); ++i) {
            if (block[a + i] != block[b + i])
                return block[a + i] < block[b + i];
        }
        return a < b;
    });
    Bytes stored(12);
    for (size_t row = 0; row <= n; ++row) {
        if (rows[row] == 1)
            PutInt32Le(&stored[4], int32_t(row));
        if (rows[row] == 0)
            PutInt32Le(&stored[8], int32_t(row));
        stored.push_back(block[rows[row] == 0 ? 0 : rows[row] - 1]);
    }
    PutInt32Le(&stored[0], int32_t(n));
    return stored;
}

TEST(UzStages, BlockSortingOrdersRowsAsDefined) {
    std::mt19937 random(5);
    std::vector<Bytes> blocks = {
        {7}, {1, 1}, {2, 1}, Bytes(300, 9), {'b', 'a', 'n', 'a', 'n', 'a'}};
    for (int i = 0; i < 200; ++i) {
        Bytes block(1 + random() % 400);
        const unsigned alphabet = 1 + random() % (i % 3 == 0 ? 3 : 256);
        for (uint8_t& byte : block)
            byte = static_cast<uint8_t>(random() % alphabet);
        blocks.push_back(block);
    }
    Bytes periodic;
    for (int i = 0; i < 1000; ++i)
        periodic.push_back(static_cast<uint8_t>("abcab"[i % 5]));
    blocks.push_back(periodic);

    BlockSorter sorter;
    for (const Bytes& block : blocks) {
        Bytes stored;
        sorter.Sort(block, stored);
        ASSERT_EQ(stored, SortedByDefinition(block)) << block.size() << " bytes";
        const BlockHeader header = ReadBlockHeader(stored.data());
        ASSERT_EQ(CheckBlockHeader(header), "");
        Bytes back(stored.begin() + 12, stored.end());
        ASSERT_EQ(UnsortBlock(header, back), "");
        back.pop_back();
        ASSERT_EQ(back, block);
    }
}

// Every header a check lets through, and every row changed to another byte, on small blocks:
// unsorting either refuses or gives a whole block, and sorting what it gave stores the same
// rows, so no damaged block passes as bytes it does not hold. (Row `last` holds the block's
// first byte only by convention; nothing reads it.) Under the sanitizers this also
// shows that no walk leaves the rows, the empty suffix's row included.
TEST(UzStages, DamagedBlocksAreRefusedOrExact) {
    BlockSorter sorter;
    for (const Bytes& block :
         {Bytes{'a'}, Bytes{'a', 'b'}, Bytes{'b', 'a', 'b', 'a'}, Bytes{'x', 'x', 'x', 'x', 'x'},
          Bytes{'c', 'a', 'b', 'a', 'c', 'a'}}) {
        Bytes stored;
        sorter.Sort(block, stored);
        const auto length = int32_t(block.size());
        std::vector<Bytes> variants;
        for (int32_t first = 0; first <= length; ++first) {
            for (int32_t last = 0; last <= length; ++last) {
                Bytes variant = stored;
                PutInt32Le(&variant[4], first);
                PutInt32Le(&variant[8], last);
                variants.push_back(variant);
            }
        }
        for (size_t at = 12; at < stored.size(); ++at) {
            for (const uint8_t byte : {'a', 'b', 'c', 'x'}) {
                Bytes variant = stored;
                variant[at] = byte;
                variants.push_back(variant);
            }
        }
        for (const Bytes& variant : variants) {
            const BlockHeader header = ReadBlockHeader(variant.data());
            if (!CheckBlockHeader(header).empty())
                continue;
            Bytes back(variant.begin() + 12, variant.end());
            if (!UnsortBlock(header, back).empty())
                continue;
            back.pop_back();
            ASSERT_EQ(back.size(), block.size());
            Bytes again;
            sorter.Sort(back, again);
            Bytes expected = variant;
            expected[12 + size_t(header.last)] = back[0];
            EXPECT_EQ(again, expected);
        }
    }
}

// Reads back what a code wrote: the tree, then one code of each byte given.
Bytes ReadBack(const Bytes& written, size_t count) {
    MemoryByteReader reader(written);
    BitReader bits(reader);
    HuffmanDecoder decoder;
    EXPECT_EQ(decoder.ReadTree(bits), "");
    Bytes bytes(count);
    EXPECT_EQ(decoder.Decode(bits, bytes), "");
    return bytes;
}

TEST(UzStages, HuffmanCodesStayWithinTheLimitAndReadBack) {
    std::vector<std::array<uint64_t, 256>> countsList;
    // Counts growing as Fibonacci's numbers make a tree as deep as it has leaves.
    std::array<uint64_t, 256> fibonacci{};
    uint64_t a = 1, b = 1;
    for (size_t i = 0; i < 80; ++i) {
        fibonacci[i * 3] = a;
        b = a + b;
        a = b - a;
    }
    countsList.push_back(fibonacci);
    std::array<uint64_t, 256> flat{};
    flat.fill(1000);
    countsList.push_back(flat);
    std::array<uint64_t, 256> one{};
    one[200] = 12;
    countsList.push_back(one);
    std::array<uint64_t, 256> zero{};
    zero[0] = 1;
    countsList.push_back(zero);

    for (const auto& counts : countsList) {
        const HuffmanCode code(counts);
        Bytes used;
        double kraft = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (code.length(uint8_t(byte)) == 0)
                continue;
            EXPECT_LE(code.length(uint8_t(byte)), kHuffmanCodeLimit);
            kraft += std::ldexp(1.0, -int(code.length(uint8_t(byte))));
            if (counts[byte] > 0)
                used.push_back(uint8_t(byte));
        }
        // A full tree, every counted byte with a code of at least one bit.
        EXPECT_DOUBLE_EQ(kraft, 1.0);
        EXPECT_EQ(used.size(), size_t(std::count_if(counts.begin(), counts.end(),
                                                    [](uint64_t c) { return c > 0; })));
        BitWriter bits;
        code.WriteTree(bits);
        code.WriteCodes(used, bits);
        bits.Finish();
        EXPECT_EQ(ReadBack(bits.bytes(), used.size()), used);
    }
}

TEST(UzStages, NothingCodedIsTheSingleLeafZero) {
    const HuffmanCode code(std::array<uint64_t, 256>{});
    EXPECT_EQ(code.TreeBits(), 9u);
    BitWriter bits;
    code.WriteTree(bits);
    bits.Finish();
    EXPECT_EQ(bits.bytes(), (Bytes{0, 0}));
    EXPECT_TRUE(ReadBack(bits.bytes(), 0).empty());
}

// Decodes `coded` handed over in pieces of the sizes `pieces` gives in turn.
struct RunLengthDecoded {
    bool ok = false;
    std::string problem;
    Bytes bytes;
};
RunLengthDecoded DecodeRunsInPieces(const Bytes& coded, const std::vector<size_t>& pieces) {
    RunLengthDecoder decoder;
    MemoryByteWriter out;
    RunLengthDecoded decoded;
    size_t at = 0;
    for (size_t i = 0; at < coded.size(); ++i) {
        const size_t size = std::min(pieces[i % pieces.size()], coded.size() - at);
        if (!decoder.Decode({coded.data() + at, size}, out)) {
            decoded.problem = decoder.problem();
            return decoded;
        }
        at += size;
    }
    decoded.ok = decoder.Finish(out);
    decoded.problem = decoder.problem();
    decoded.bytes = out.Take();
    return decoded;
}

// Runs of every length up to 300 of a few byte values (0 among them, which the stream is taken
// to start with), so that runs begin and reach their fifth byte at every place within the
// eight bytes the decoder reads at once and across the pieces it is handed.
TEST(UzStages, RunLengthDecodingGivesBackWhatWasCodedWhereverPiecesEnd) {
    std::mt19937 random(11);
    Bytes original;
    while (original.size() < 200'000) {
        const auto byte = static_cast<uint8_t>(random() % 4);
        const size_t length = random() % 3 == 0 ? 1 + random() % 300 : 1 + random() % 7;
        original.insert(original.end(), length, byte);
    }
    RunLengthEncoder encoder;
    Bytes coded;
    encoder.Encode(original, coded);
    encoder.Finish(coded);
    const std::vector<std::vector<size_t>> cuts = {{coded.size()}, {1},          {7},
                                                   {9, 1, 3},      {1023, 1025}, {64 * 1024 + 5}};
    for (const std::vector<size_t>& pieces : cuts) {
        SCOPED_TRACE("pieces of " + std::to_string(pieces.front()) + " first");
        const RunLengthDecoded decoded = DecodeRunsInPieces(coded, pieces);
        ASSERT_TRUE(decoded.ok) << decoded.problem;
        ASSERT_EQ(decoded.bytes.size(), original.size());
        EXPECT_TRUE(decoded.bytes == original);
    }
}

// A length below 5 is refused wherever the run before it ends, and a stream that stops where
// a length is due is refused at its end; the bytes before are given back as they were.
TEST(UzStages, RunLengthDecodingRefusesMissingAndShortLengths) {
    const Bytes kAfter = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A};
    for (size_t before = 0; before < 20; ++before) {
        Bytes coded;
        for (size_t i = 0; i < before; ++i)
            coded.push_back(static_cast<uint8_t>(10 + i));  // no two alike
        coded.insert(coded.end(), 5, 0x41);
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{64}, {1}, {3, 5}}) {
            SCOPED_TRACE(std::to_string(before) + " bytes before the run");
            Bytes shortLength = coded;
            shortLength.push_back(4);
            shortLength.insert(shortLength.end(), kAfter.begin(), kAfter.end());
            const RunLengthDecoded refused = DecodeRunsInPieces(shortLength, pieces);
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.problem, "a run's length 4 is below 5");

            const RunLengthDecoded cut = DecodeRunsInPieces(coded, pieces);
            EXPECT_FALSE(cut.ok);
            EXPECT_EQ(cut.problem, "the stream ends where a run's length is due");

            Bytes whole = coded;
            whole.push_back(7);
            whole.insert(whole.end(), kAfter.begin(), kAfter.end());
            const RunLengthDecoded decoded = DecodeRunsInPieces(whole, pieces);
            ASSERT_TRUE(decoded.ok) << decoded.problem;
            Bytes expected(coded.begin(), coded.begin() + long(before));
            expected.insert(expected.end(), 7, 0x41);
            expected.insert(expected.end(), kAfter.begin(), kAfter.end());
            EXPECT_TRUE(decoded.bytes == expected);
        }
    }
}

}  // namespace
}  // namespace varnhold::formats
