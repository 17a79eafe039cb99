// The .uz2 codec: files packed around the chunk size, each chunk checked with zlib itself
// against the format's layout, and a table of damaged files that must each fail with a reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/little_endian.h"
#include "formats/uz2_format.h"
#include "formats/uz2_reader.h"
#include "formats/uz2_writer.h"
#include "platform/threads/worker_pool.h"
#include "support/sample_bytes.h"

namespace varnhold::formats {
namespace {

using Bytes = std::vector<uint8_t>;

// Packs the whole of original into memory, with a pool when one is given. It expects success,
// every input byte read, and a reported output count that matches what the writer holds. The
// packed bytes are returned even when an expectation fails.
Bytes Pack(const Bytes& original, WorkerPool* pool = nullptr) {
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    const CodecResult result = PackUz2(reader, writer, {.pool = pool});
    EXPECT_TRUE(result.ok()) << result.problem;
    EXPECT_EQ(result.bytesRead, original.size());
    EXPECT_EQ(result.bytesWritten, writer.bytes().size());
    return writer.Take();
}

// Unlike Pack, this asserts nothing about success, so damaged input can be tested. original
// receives whatever the writer got before any failure, and the damage test compares that against a
// prefix of the original.
CodecResult Unpack(const Bytes& packed, Bytes& original, WorkerPool* pool = nullptr) {
    MemoryByteReader reader(packed);
    MemoryByteWriter writer;
    const CodecResult result = UnpackUz2(reader, writer, {.pool = pool});
    EXPECT_EQ(result.bytesWritten, writer.bytes().size());
    original = writer.Take();
    return result;
}

// One chunk's header as read back from packed bytes. The sizes stay signed, as stored, so a
// damaged negative value shows as negative.
struct Chunk {
    size_t at = 0;  // where its sizes start
    int32_t compressed = 0;
    int32_t original = 0;
};

// The chunks as the format lays them out, read here on their own.
std::vector<Chunk> Chunks(const Bytes& packed) {
    std::vector<Chunk> chunks;
    for (size_t at = 0; at < packed.size();) {
        EXPECT_LE(at + kUz2ChunkHeaderSize, packed.size());
        const Chunk chunk{at, GetInt32Le(&packed[at]), GetInt32Le(&packed[at + 4])};
        chunks.push_back(chunk);
        at += kUz2ChunkHeaderSize + size_t(chunk.compressed);
        EXPECT_LE(at, packed.size());
    }
    return chunks;
}

// For each size the chunks are read back without the codec. Every chunk but the last holds exactly
// the chunk limit, and each is a complete zlib stream that uncompress inflates on its own. Size 0
// gives no chunks at all, so done stays 0.
TEST(Uz2, RoundTripsAroundTheChunkSizeInChunksZlibReads) {
    WorkerPool pool(3);
    for (const size_t size : {size_t{0}, size_t{1}, kUz2ChunkLimit - 1, kUz2ChunkLimit,
                              kUz2ChunkLimit + 1, 5 * kUz2ChunkLimit, size_t{6'000'017}}) {
        SCOPED_TRACE(size);
        const Bytes original = test::SampleBytes(size, static_cast<uint32_t>(size));
        const Bytes packed = Pack(original);
        // The pool changes where chunks are packed, never the bytes.
        EXPECT_EQ(Pack(original, &pool), packed);

        size_t done = 0;
        for (const Chunk& chunk : Chunks(packed)) {
            // For 6,000,017 bytes and the 32768 limit, this expects 183 full chunks (5,996,544
            // bytes) and a last chunk of 3,473 bytes.
            const size_t expected = std::min(kUz2ChunkLimit, original.size() - done);
            ASSERT_EQ(size_t(chunk.original), expected);
            ASSERT_LE(size_t(chunk.compressed), kUz2CompressedChunkLimit);
            Bytes inflated(expected);
            // length goes in as the buffer's capacity and comes back as the number of bytes
            // inflated. The check after the call therefore catches a chunk that inflates to fewer
            // bytes than it states.
            uLongf length = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &length, &packed[chunk.at + kUz2ChunkHeaderSize],
                                 static_cast<uLong>(chunk.compressed)),
                      Z_OK);
            ASSERT_EQ(length, expected);
            ASSERT_EQ(0, std::memcmp(inflated.data(), &original[done], expected));
            done += expected;
        }
        EXPECT_EQ(done, original.size());

        // Unpacking is checked both on the calling thread and through the pool, each time against
        // the same packed bytes.
        for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
            Bytes unpacked;
            const CodecResult result = Unpack(packed, unpacked, use);
            ASSERT_TRUE(result.ok()) << result.problem;
            EXPECT_EQ(result.bytesRead, packed.size());
            EXPECT_TRUE(unpacked == original);
        }
    }
}

TEST(Uz2, ReadsChunksOfAnySizeWithinTheLimits) {
    // Another writer may cut its chunks elsewhere; each stands on its own.
    const Bytes original = test::SampleBytes(50'000, 7);
    // Chunks between these offsets, one of them empty.
    const std::vector<size_t> cuts = {0, 100, 100, 32'768, 49'000};
    // The chunks are built by hand with zlib's compress: 100, 0, 32,668 and 16,232 bytes, 49,000
    // in all. The empty one still carries a zlib stream of its own.
    Bytes packed;
    for (size_t i = 1; i < cuts.size(); ++i) {
        const size_t length = cuts[i] - cuts[i - 1];
        // compressBound gives compress enough room for any input of that length. compressedLength
        // is then cut down to the size compress actually used.
        Bytes compressed(compressBound(static_cast<uLong>(length)));
        uLongf compressedLength = static_cast<uLongf>(compressed.size());
        ASSERT_EQ(compress(compressed.data(), &compressedLength, original.data() + cuts[i - 1],
                           static_cast<uLong>(length)),
                  Z_OK);
        const size_t at = packed.size();
        packed.resize(at + kUz2ChunkHeaderSize);
        // The compressed size comes first and the original size second, the order Chunks reads
        // them in.
        PutInt32Le(&packed[at], static_cast<int32_t>(compressedLength));
        PutInt32Le(&packed[at + 4], static_cast<int32_t>(length));
        packed.insert(packed.end(), compressed.begin(),
                      compressed.begin() + long(compressedLength));
    }
    Bytes unpacked;
    const CodecResult result = Unpack(packed, unpacked);
    ASSERT_TRUE(result.ok()) << result.problem;
    EXPECT_TRUE(unpacked == Bytes(original.begin(), original.begin() + 49'000));
}

// A reader and a writer that fail after a number of bytes.
class FailingReader final : public ByteReader {
public:
    // The reader holds a reference, so bytes must outlive it.
    FailingReader(const Bytes& bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) {}
    std::optional<size_t> Read(std::span<uint8_t> out) override {
        // A read fails whole once it would reach past failAt, even when some of its bytes lie
        // before that point. Reads before then copy what is left and return 0 at the end.
        if (at_ + out.size() > failAt_)
            return std::nullopt;
        const size_t count = std::min(out.size(), bytes_.size() - at_);
        std::memcpy(out.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }

private:
    const Bytes& bytes_;
    size_t failAt_;
    size_t at_ = 0;
};

// The writer discards every byte and only counts them, the failing write included. Once the count
// passes failAt, this Write and each later one return false.
class FailingWriter final : public ByteWriter {
public:
    explicit FailingWriter(size_t failAt) : failAt_(failAt) {}
    bool Write(std::span<const uint8_t> bytes) override {
        written_ += bytes.size();
        return written_ <= failAt_;
    }

private:
    size_t failAt_;
    size_t written_ = 0;
};

// Each stream fails partway: the original at 100,000 of its 200,000 bytes, the packed stream at
// half its size, the packed output after 5,000 bytes and the unpacked output after 50,000. The
// codec must name which side failed, both with and without a pool.
TEST(Uz2, ReportsTheStreamsOwnFailures) {
    WorkerPool pool(2);
    const Bytes original = test::SampleBytes(200'000, 3);
    const Bytes packed = Pack(original);
    for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
        MemoryByteWriter sink;
        FailingReader badOriginal(original, 100'000);
        EXPECT_EQ(PackUz2(badOriginal, sink, {.pool = use}).fault, CodecFault::ReadFailed);
        FailingReader badPacked(packed, packed.size() / 2);
        EXPECT_EQ(UnpackUz2(badPacked, sink, {.pool = use}).fault, CodecFault::ReadFailed);

        MemoryByteReader source(original);
        FailingWriter full(5'000);
        EXPECT_EQ(PackUz2(source, full, {.pool = use}).fault, CodecFault::WriteFailed);
        MemoryByteReader packedSource(packed);
        FailingWriter fullToo(50'000);
        EXPECT_EQ(UnpackUz2(packedSource, fullToo, {.pool = use}).fault, CodecFault::WriteFailed);
    }
}

// One way to damage a good packed file. apply gets the chunk layout of the undamaged file, so any
// offset past an insertion still points where things stood before the insertion.
struct Damage {
    const char* what;
    std::function<void(Bytes&, const std::vector<Chunk>&)> apply;
    const char* problem;  // a part of the reason given
    size_t goodChunks;    // chunks whole before the damage, whose bytes are written
};

TEST(Uz2, DamagedFilesFailWithAReason) {
    // Three chunks: 32768, 32768 and 4464 bytes of the original.
    const Bytes original = test::SampleBytes(70'000, 11);
    const auto setI32 = [](Bytes& bytes, size_t at, int32_t value) {
        PutInt32Le(&bytes[at], value);
    };
    // Eight zero bytes after the last chunk fail as chunk 4, while the hand-built empty chunk
    // above reads fine. Setting chunk 2's original size to 32767 fails because zlib gives more
    // than that. Stating chunk 3 as 4465 fails because it inflates to 4464.
    const std::vector<Damage> damages = {
        {"a few bytes of sizes only", [](Bytes& b, auto&) { b.resize(5); }, "too few", 0},
        {"bytes after the last chunk",
         [](Bytes& b, auto&) {
             b.insert(b.end(), {1, 2, 3});
         },
         "3 bytes follow the last whole chunk", 3},
        {"a chunk of nothing after the last", [](Bytes& b, auto&) { b.insert(b.end(), 8, 0); },
         "chunk 4", 3},
        {"a negative compressed size", [&](Bytes& b, auto& c) { setI32(b, c[1].at, -1); },
         "compressed size -1 is outside", 1},
        {"a compressed size past the limit", [&](Bytes& b, auto& c) { setI32(b, c[1].at, 33'097); },
         "compressed size 33097", 1},
        {"a negative original size", [&](Bytes& b, auto& c) { setI32(b, c[0].at + 4, -5); },
         "original size -5", 0},
        {"an original size past the limit",
         [&](Bytes& b, auto& c) { setI32(b, c[2].at + 4, 32'769); }, "original size 32769", 2},
        {"the last chunk cut short", [](Bytes& b, auto&) { b.resize(b.size() - 10); }, "chunk 3",
         2},
        {"a stated size one byte short", [&](Bytes& b, auto& c) { setI32(b, c[1].at + 4, 32'767); },
         "more than the 32767", 1},
        {"a stated size one byte long",
         [&](Bytes& b, auto& c) { setI32(b, c[2].at + 4, c[2].original + 1); },
         "not the 4465 stated", 2},
        {"zlib data damaged",
         [](Bytes& b, auto& c) {
             // Twenty bytes, offsets 40 to 59 of the second chunk's compressed data, are flipped
             // while its sizes stay sound.
             for (size_t i = 40; i < 60; ++i)
                 b[c[1].at + kUz2ChunkHeaderSize + i] ^= 0x5A;
         },
         "chunk 2 (at byte", 1},
        {"a zlib stream that ends before its chunk",
         [&](Bytes& b, auto& c) {
             // The first chunk's compressed size grows by 2 and two zero bytes are inserted where
             // the second chunk began. Every header still lines up, but the first zlib stream ends
             // 2 bytes before its chunk does.
             setI32(b, c[0].at, c[0].compressed + 2);
             b.insert(b.begin() + long(c[1].at), {0, 0});
         },
         "ends 2 bytes before the chunk does", 0},
        {"a zlib stream cut inside its chunk",
         [&](Bytes& b, auto& c) {
             // The last chunk's compressed size and the file both lose 6 bytes. The layout stays
             // consistent, but the zlib stream has no end.
             setI32(b, c[2].at, c[2].compressed - 6);
             b.resize(b.size() - 6);
         },
         "cut short", 2},
        {"not zlib at all",
         [&](Bytes& b, auto& c) { std::fill_n(b.begin() + long(c[0].at + 8), 4, 0xFF); },
         "zlib finds it damaged", 0},
    };
    // The layout of the undamaged file is taken once and checked to be three chunks; each damage
    // then works on a fresh copy.
    const Bytes packed = Pack(original);
    const std::vector<Chunk> chunks = Chunks(packed);
    ASSERT_EQ(chunks.size(), 3u);
    WorkerPool pool(2);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Bytes damaged = packed;
        damage.apply(damaged, chunks);
        for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
            Bytes unpacked;
            const CodecResult result = Unpack(damaged, unpacked, use);
            EXPECT_EQ(result.fault, CodecFault::Damaged);
            EXPECT_NE(result.problem.find(damage.problem), std::string::npos) << result.problem;
            // What was written is the original up to the damaged chunk, never a wrong byte.
            const size_t good = std::min(original.size(), damage.goodChunks * kUz2ChunkLimit);
            // The output must be exactly that prefix, so with a pool, chunks after the damaged one
            // must not be written even if they decoded. For goodChunks 2 the prefix is 65,536
            // bytes. For 3 it is all 70,000, the smaller of 70,000 and 98,304.
            EXPECT_TRUE(unpacked == Bytes(original.begin(), original.begin() + long(good)));
        }
    }
}

}  // namespace
}  // namespace varnhold::formats
