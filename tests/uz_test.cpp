// The .uz codec: files assembled by hand from the format's description decode to what they
// were made from; the encoder's files round-trip around the block size, with long runs, for
// both tags; the size rule for game clients, and the streams' own failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/bwt_block.h"
#include "formats/spill_store.h"
#include "formats/uz_format.h"
#include "formats/uz_reader.h"
#include "formats/uz_writer.h"
#include "platform/threads/worker_pool.h"
#include "support/sample_bytes.h"
#include "support/uz_assembly.h"

namespace varnhold::formats {
namespace {

using test::Bytes;

struct Decoded {
    UzHeaderReading header;
    CodecResult data;
    Bytes original;
};

Decoded Decode(const Bytes& uz, WorkerPool* pool = nullptr) {
    Decoded decoded;
    MemoryByteReader reader(uz);
    decoded.header = ReadUzHeader(reader);
    if (!decoded.header.result.ok())
        return decoded;
    MemoryByteWriter writer;
    decoded.data = DecodeUzData(reader, decoded.header.header.tag, writer, {.pool = pool});
    EXPECT_EQ(decoded.data.bytesWritten, writer.bytes().size());
    decoded.original = writer.Take();
    return decoded;
}

Bytes Encode(const Bytes& original, int32_t tag, WorkerPool* pool = nullptr,
             const std::string& name = "DM-Test.unr") {
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    MemorySpillStore spill;
    const CodecResult result =
        EncodeUz(reader, writer, spill,
                 {.name = name, .tag = tag, .pool = pool, .refuseLargerThanInput = false});
    EXPECT_TRUE(result.ok()) << result.problem;
    EXPECT_EQ(result.bytesRead, original.size());
    EXPECT_EQ(result.bytesWritten, writer.bytes().size());
    return writer.Take();
}

// Hand-assembled: "ab" passes run-length coding unchanged and sorts into one block: rows
// "ab", "b", "" (the end mark sorts last), so first = 1, last = 0 and the rows' bytes are
// a (row 0 has none: the block's first byte), a, b. Move-to-front then gives
// 02 01 00 00 | 02 01 00 00 | 00 00 00 00 | 61 00 62.
TEST(Uz, HandAssembledClassicFileDecodes) {
    Bytes uz = test::UzStart(kUzTagClassic, "ab.txt", 15);
    test::HandBits bits;
    // Tree: 0 -> 00; 100 -> 01; 101 -> 02; 110 -> 61; 111 -> 62.
    bits.Bit(1).Bit(0).Byte(0x00);
    bits.Bit(1).Bit(1).Bit(0).Byte(0x01).Bit(0).Byte(0x02);
    bits.Bit(1).Bit(0).Byte(0x61).Bit(0).Byte(0x62);
    const char* codes[] = {"101", "100", "0", "0", "101", "100", "0",  "0",
                           "0",   "0",   "0", "0", "110", "0",   "111"};
    for (const char* code : codes)
        bits.Path(code);
    uz.insert(uz.end(), bits.bytes().begin(), bits.bytes().end());

    const Decoded decoded = Decode(uz);
    ASSERT_TRUE(decoded.header.result.ok()) << decoded.header.result.problem;
    EXPECT_EQ(decoded.header.header.tag, kUzTagClassic);
    EXPECT_EQ(decoded.header.header.name, "ab.txt");
    ASSERT_TRUE(decoded.data.ok()) << decoded.data.problem;
    EXPECT_EQ(decoded.original, (Bytes{'a', 'b'}));
    EXPECT_EQ(decoded.data.bytesRead, uz.size() - decoded.header.result.bytesRead);
}

// Hand-assembled: seven a's are run-length coded a a a a a 07; the suffixes sort as 5 (07),
// 4, 3, 2, 1, 0, then the empty one, so first = 4, last = 5, rows a a a a a (a) 07.
// Move-to-front gives 06 01 00 00 | 05 01 00 00 | 06 01 00 00 | 61 00 00 00 00 00 08.
TEST(Uz, HandAssembledRunDecodes) {
    Bytes uz = test::UzStart(kUzTagClassic, "a.txt", 19);
    test::HandBits bits;
    // Tree: 0 -> 00; 100 -> 01; 101 -> 06; 1100 -> 05; 1101 -> 08; 111 -> 61.
    bits.Bit(1).Bit(0).Byte(0x00);
    bits.Bit(1).Bit(1).Bit(0).Byte(0x01).Bit(0).Byte(0x06);
    bits.Bit(1).Bit(1).Bit(0).Byte(0x05).Bit(0).Byte(0x08).Bit(0).Byte(0x61);
    const char* codes[] = {"101", "100", "0",   "0", "1100", "100", "0", "0", "101", "100",
                           "0",   "0",   "111", "0", "0",    "0",   "0", "0", "1101"};
    for (const char* code : codes)
        bits.Path(code);
    uz.insert(uz.end(), bits.bytes().begin(), bits.bytes().end());

    const Decoded decoded = Decode(uz);
    ASSERT_TRUE(decoded.data.ok()) << decoded.data.problem;
    EXPECT_EQ(decoded.original, Bytes(7, 'a'));
}

// Hand-assembled 5678: the move-to-front stream of "ab" above, run-length coded once more:
// the six 00 in a row become 00 00 00 00 00 06.
TEST(Uz, HandAssembledVariantFileDecodes) {
    Bytes uz = test::UzStart(kUzTagVariant, "ab.txt", 15);
    test::HandBits bits;
    // Tree: 0 -> 00; 100 -> 01; 101 -> 02; 1100 -> 06; 1101 -> 61; 111 -> 62.
    bits.Bit(1).Bit(0).Byte(0x00);
    bits.Bit(1).Bit(1).Bit(0).Byte(0x01).Bit(0).Byte(0x02);
    bits.Bit(1).Bit(1).Bit(0).Byte(0x06).Bit(0).Byte(0x61).Bit(0).Byte(0x62);
    const char* codes[] = {"101", "100", "0", "0",    "101",  "100", "0",  "0",
                           "0",   "0",   "0", "1100", "1101", "0",   "111"};
    for (const char* code : codes)
        bits.Path(code);
    uz.insert(uz.end(), bits.bytes().begin(), bits.bytes().end());

    const Decoded decoded = Decode(uz);
    ASSERT_TRUE(decoded.data.ok()) << decoded.data.problem;
    EXPECT_EQ(decoded.header.header.tag, kUzTagVariant);
    EXPECT_EQ(decoded.original, (Bytes{'a', 'b'}));
}

// The encoder's own file of "ab" starts as the description says, codes the 15 bytes counted
// above and decodes back.
TEST(Uz, EncoderWritesTheTagNameAndCount) {
    for (const int32_t tag : {kUzTagClassic, kUzTagVariant}) {
        const Bytes uz = Encode({'a', 'b'}, tag, nullptr, "ab.txt");
        Bytes start = test::UzStart(tag, "ab.txt", 15);
        ASSERT_GT(uz.size(), start.size());
        EXPECT_EQ(Bytes(uz.begin(), uz.begin() + long(start.size())), start);
        EXPECT_EQ(Decode(uz).original, (Bytes{'a', 'b'}));
    }
}

// Bytes no two of which in a row are equal: run-length coding leaves them as they are, so
// their size is the sorted stream's, and the sizes below fall around the block size.
Bytes WithoutRuns(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        do
            bytes[i] = static_cast<uint8_t>(random() % 40);
        while (i > 0 && bytes[i] == bytes[i - 1]);
    }
    return bytes;
}

TEST(Uz, RoundTripsAroundTheBlockSize) {
    WorkerPool pool(3);
    struct Case {
        const char* what;
        Bytes original;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {42}},
        {"one byte short of a block", WithoutRuns(kBwtBlockLimit - 1, 1)},
        {"a block", WithoutRuns(kBwtBlockLimit, 2)},
        {"a block and a byte", WithoutRuns(kBwtBlockLimit + 1, 3)},
        {"several megabytes", test::SampleBytes(3'500'001, 4)},
        {"every byte value, each block",
         [] {
             Bytes bytes;
             for (int i = 0; i < 3 * 1024; ++i)
                 for (int b = 0; b < 256; ++b)
                     bytes.push_back(static_cast<uint8_t>(b * 7 + i));
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        for (const int32_t tag : {kUzTagClassic, kUzTagVariant}) {
            SCOPED_TRACE(std::string(c.what) + ", tag " + std::to_string(tag));
            const Bytes uz = Encode(c.original, tag);
            // The pool changes where blocks are sorted, never the bytes.
            EXPECT_EQ(Encode(c.original, tag, &pool), uz);
            for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
                const Decoded decoded = Decode(uz, use);
                ASSERT_TRUE(decoded.data.ok()) << decoded.data.problem;
                EXPECT_EQ(decoded.header.header.name, "DM-Test.unr");
                EXPECT_EQ(decoded.header.header.tag, tag);
                EXPECT_TRUE(decoded.original == c.original);
            }
        }
    }
}

TEST(Uz, RoundTripsRunsOfEveryLength) {
    std::vector<Bytes> originals;
    for (const size_t run : {4, 5, 6, 254, 255, 256, 259, 260, 510, 1000, 100'000}) {
        originals.push_back(Bytes(run, 0x41));
        Bytes framed = {1, 2};
        framed.insert(framed.end(), run, 0);  // zeros continue no run: the stream starts at 0
        framed.push_back(3);
        originals.push_back(framed);
    }
    originals.push_back(Bytes(1000, 0));  // a run of zeros from the very start
    for (const Bytes& original : originals) {
        for (const int32_t tag : {kUzTagClassic, kUzTagVariant}) {
            SCOPED_TRACE(std::to_string(original.size()) + " bytes, tag " + std::to_string(tag));
            const Decoded decoded = Decode(Encode(original, tag));
            ASSERT_TRUE(decoded.data.ok()) << decoded.data.problem;
            EXPECT_TRUE(decoded.original == original);
        }
    }
}

TEST(Uz, NamesAreStoredAsTheEngineStoresStrings) {
    struct Case {
        std::string name;
        Bytes stored;  // the compact index of the length, then the characters
        bool wide;
    };
    const std::vector<Case> cases = {
        {"DM-Deck16][.unr",
         {16, 'D', 'M', '-', 'D', 'e', 'c', 'k', '1', '6', ']', '[', '.', 'u', 'n', 'r', 0},
         false},
        // -5 in one byte: sign bit and 5; UTF-16 little-endian, NUL last.
        {"\xC7\x8D"
         "a.u",
         {0x85, 0xCD, 0x01, 'a', 0, '.', 0, 'u', 0, 0, 0},
         true},
        // A character beyond the first plane is a surrogate pair.
        {"\xF0\x9F\x8E\xAE.u", {0x85, 0x3C, 0xD8, 0xAE, 0xDF, '.', 0, 'u', 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes uz = Encode(test::SampleBytes(10'000), kUzTagClassic, nullptr, c.name);
        Bytes expected = {0xD2, 0x04, 0, 0};
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
        ASSERT_GT(uz.size(), expected.size());
        EXPECT_EQ(Bytes(uz.begin(), uz.begin() + long(expected.size())), expected);
        const Decoded decoded = Decode(uz);
        EXPECT_EQ(decoded.header.header.name, c.name);
        EXPECT_EQ(decoded.header.header.wideName, c.wide);
        EXPECT_EQ(decoded.header.result.bytesRead, expected.size());
    }
}

TEST(Uz, ALongerFileThanTheOriginalIsReportedAndNotWritten) {
    for (const Bytes& original : {Bytes{}, Bytes{7}, test::SampleBytes(40, 9)}) {
        MemoryByteReader reader(original);
        MemoryByteWriter writer;
        MemorySpillStore spill;
        const CodecResult result = EncodeUz(reader, writer, spill, {.name = "Tiny.u"});
        EXPECT_EQ(result.fault, CodecFault::LargerThanInput);
        EXPECT_NE(result.problem.find("larger than the " + std::to_string(original.size())),
                  std::string::npos)
            << result.problem;
        EXPECT_TRUE(writer.bytes().empty());
        EXPECT_EQ(result.bytesWritten, 0u);
    }
    // A file that shrinks is written.
    const Bytes original = test::SampleBytes(5'000);
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    MemorySpillStore spill;
    const CodecResult result = EncodeUz(reader, writer, spill, {.name = "Fine.u"});
    ASSERT_TRUE(result.ok()) << result.problem;
    EXPECT_LE(writer.bytes().size(), original.size());
}

TEST(Uz, RefusesNamesThatAreNotPlainFileNames) {
    const std::vector<std::string> names = {"",        ".",     "..",     "Maps/DM-X.unr",
                                            "..\\x.u", "C:x.u", "a\tb.u", std::string("a\0b.u", 5),
                                            "\xFF.u"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes original = test::SampleBytes(5'000);
        MemoryByteReader reader(original);
        MemoryByteWriter writer;
        MemorySpillStore spill;
        const CodecResult result = EncodeUz(reader, writer, spill, {.name = name});
        EXPECT_EQ(result.fault, CodecFault::NotAFileName);
        EXPECT_TRUE(writer.bytes().empty());
    }
}

// A store, reader or writer that fails after a number of bytes.
class Failing final : public SpillStore {
public:
    Failing(const Bytes& bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) {}
    std::optional<size_t> Read(std::span<uint8_t> out) override {
        if (at_ + out.size() > failAt_)
            return std::nullopt;
        const size_t count = std::min(out.size(), bytes_.size() - at_);
        std::copy_n(bytes_.begin() + long(at_), count, out.begin());
        at_ += count;
        return count;
    }
    bool Write(std::span<const uint8_t> bytes) override {
        at_ += bytes.size();
        return at_ <= failAt_;
    }
    bool Rewind() override { return false; }

private:
    const Bytes& bytes_;
    size_t failAt_;
    size_t at_ = 0;
};

TEST(Uz, ReportsTheStreamsOwnFailures) {
    WorkerPool pool(2);
    const Bytes original = test::SampleBytes(900'000, 5);
    const Bytes uz = Encode(original, kUzTagClassic);
    const Bytes none;
    for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const UzEncodeOptions options{.name = "A.u", .pool = use};
        MemorySpillStore spill;
        MemoryByteWriter sink;
        Failing badOriginal(original, 500'000);
        EXPECT_EQ(EncodeUz(badOriginal, sink, spill, options).fault, CodecFault::ReadFailed);

        MemoryByteReader source(original);
        Failing badSpill(none, 100'000);
        const CodecResult spillFailed = EncodeUz(source, sink, badSpill, options);
        EXPECT_EQ(spillFailed.fault, CodecFault::WriteFailed);
        EXPECT_NE(spillFailed.problem.find("temporary"), std::string::npos);

        MemoryByteReader sourceAgain(original);
        MemorySpillStore spillAgain;
        Failing fullUz(none, 1'000);
        const CodecResult uzFailed = EncodeUz(sourceAgain, fullUz, spillAgain, options);
        EXPECT_EQ(uzFailed.fault, CodecFault::WriteFailed);
        EXPECT_NE(uzFailed.problem.find(".uz"), std::string::npos);

        for (const size_t failAt : {size_t{2}, size_t{9}, uz.size() / 2}) {
            Failing badUz(uz, failAt);
            UzHeaderReading header = ReadUzHeader(badUz);
            const CodecFault fault =
                header.result.ok() ? DecodeUzData(badUz, kUzTagClassic, sink, {.pool = use}).fault
                                   : header.result.fault;
            EXPECT_EQ(fault, CodecFault::ReadFailed) << failAt;
        }
        MemoryByteReader uzSource(uz);
        ASSERT_TRUE(ReadUzHeader(uzSource).result.ok());
        Failing fullOriginal(none, 100'000);
        EXPECT_EQ(DecodeUzData(uzSource, kUzTagClassic, fullOriginal, {.pool = use}).fault,
                  CodecFault::WriteFailed);
    }
}

}  // namespace
}  // namespace varnhold::formats
