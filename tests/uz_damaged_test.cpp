// Damaged .uz files, one per way each layer can be wrong: every one fails as Damaged with a
// reason naming what is wrong, never a crash, a wrong original or a read past the input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/compact_index.h"
#include "formats/internal/little_endian.h"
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

struct Outcome {
    CodecFault fault = CodecFault::None;
    std::string problem;
    Bytes written;
};

// Reads the header first and stops there if it fails, so a header fault always comes back with
// nothing written. Otherwise it decodes the data with the header's tag and keeps whatever the
// writer holds even on failure, so callers can check the partial output.
Outcome DecodeDamaged(const Bytes& uz, WorkerPool* pool) {
    MemoryByteReader reader(uz);
    const UzHeaderReading header = ReadUzHeader(reader);
    if (!header.result.ok())
        return {header.result.fault, header.result.problem, {}};
    MemoryByteWriter writer;
    const CodecResult result = DecodeUzData(reader, header.header.tag, writer, {.pool = pool});
    return {result.fault, result.problem, writer.Take()};
}

// The stored name "DM-Test.unr" fixes the header's layout, which OuterLayersFailWithAReason relies
// on for its offsets. EXPECT_TRUE is used rather than ASSERT_TRUE because the function returns a
// value.
Bytes Encoded(const Bytes& original) {
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    MemorySpillStore spill;
    EXPECT_TRUE(EncodeUz(reader, writer, spill, {.name = "DM-Test.unr"}).ok());
    return writer.Take();
}

// Takes its first argument by value and appends to that copy, so cases can be built from brace
// lists and nested calls.
Bytes Cat(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

struct Damaged {
    const char* what;
    Bytes uz;
    const char* problem;  // a part of the reason given
    // Cases built from hand-made streams set this to what those streams encode. The bytes written
    // before the failure must be a prefix of it.
    Bytes madeFrom = {};  // what the file would decode to if sound; none: the test's original
};

// Each case is decoded twice, once without a pool and once with a pool of two workers. Both must
// report Damaged, give a reason containing the case's text, and write only a prefix of the
// expected bytes.
void ExpectEachFails(const std::vector<Damaged>& cases, const Bytes& original) {
    WorkerPool pool(2);
    for (const Damaged& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        // The cast gives both list elements the same type, so the initializer list can be deduced.
        for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
            const Outcome outcome = DecodeDamaged(damaged.uz, use);
            EXPECT_EQ(outcome.fault, CodecFault::Damaged);
            EXPECT_NE(outcome.problem.find(damaged.problem), std::string::npos) << outcome.problem;
            // Whatever was written is the original's start, never a wrong byte.
            const Bytes& from = damaged.madeFrom.empty() ? original : damaged.madeFrom;
            // This guard has to come first: std::equal below reads from.begin() for written.size()
            // bytes.
            ASSERT_LE(outcome.written.size(), from.size());
            EXPECT_TRUE(std::equal(outcome.written.begin(), outcome.written.end(), from.begin()));
        }
    }
}

TEST(UzDamaged, OuterLayersFailWithAReason) {
    const Bytes original = test::SampleBytes(600'000, 21);
    const Bytes sound = Encoded(original);
    // Tag (4), the name's length (1) and "DM-Test.unr" with its NUL (12), then the count.
    const size_t countAt = 17;
    // The count is a 4-byte integer, so the Huffman tree starts right after it.
    const size_t treeAt = countAt + 4;
    // Byte 4 is the name length's compact index. 12 fits in a single byte, which confirms countAt
    // = 4 + 1 + 12.
    ASSERT_EQ(sound[4], 12);

    // Copies the sound file and applies one change, so each case differs from a valid file in one
    // place only.
    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes bytes = sound;
        change(bytes);
        return bytes;
    };
    const auto start = [](int32_t tag) {
        Bytes bytes;
        test::AppendI32(bytes, tag);
        return bytes;
    };
    // The 300 bytes after the length keep the input from ending right after it. The reason must
    // then name the length as outside its range, not the input as cut short.
    const auto nameOfLength = [&](int32_t length) {
        Bytes bytes = start(kUzTagClassic);
        AppendCompactIndex(length, bytes);
        return Cat(bytes, Bytes(300, 'x'));
    };
    // The sound count, read so cases can set it one below or 1000 above.
    const int32_t count = GetInt32Le(&sound[countAt]);
    // Some inputs need reading. 0x40 alone is a compact index whose "more" bit promises a byte
    // that never comes. Offset 16 is the name's NUL, and offset 8 lies within the name. In the
    // HandBits trees a 0 bit comes before a leaf's byte. A count short by one leaves the
    // sorted-block stage without enough input, while a count too high exhausts the codes.
    const std::vector<Damaged> cases = {
        {"an empty file", {}, "ends within the .uz tag"},
        {"part of a tag", {0xD2, 0x04}, "ends within the .uz tag"},
        {"another tag", start(1235), "its tag is 1235"},
        {"a tag only", start(kUzTagClassic), "ends within the stored name's length"},
        {"a name length cut short", Cat(start(kUzTagClassic), {0x40}),
         "ends within the stored name's length"},
        {"a name length of 0", nameOfLength(0), "length 0 is outside"},
        {"a name length past the limit", nameOfLength(1025), "length 1025 is outside"},
        {"a wide name length past the limit", nameOfLength(-5000), "length -5000 is outside"},
        {"a name cut short", Bytes(sound.begin(), sound.begin() + 9),
         "ends within the stored name"},
        {"a name without its NUL", with([](Bytes& b) { b[16] = 'x'; }), "does not end with a NUL"},
        {"a NUL within the name", with([](Bytes& b) { b[8] = 0; }), "NUL before its end"},
        {"half a UTF-16 pair", Cat(Cat(start(kUzTagVariant), {0x83}), {0x00, 0xD8, 'a', 0, 0, 0}),
         "half a UTF-16 pair"},
        {"the count cut short", Bytes(sound.begin(), sound.begin() + countAt + 2),
         "ends within the Huffman stage's count"},
        {"a negative count", with([&](Bytes& b) { PutInt32Le(&b[countAt], -3); }), "is negative"},
        {"the tree cut short", Bytes(sound.begin(), sound.begin() + treeAt + 3),
         "ends within the Huffman tree"},
        {"a tree of more than 256 leaves",
         Cat(test::UzStart(kUzTagClassic, "x.u", 1), Bytes(40, 0xFF)), "more than 256 leaves"},
        {"a tree naming a byte twice",
         Cat(test::UzStart(kUzTagClassic, "x.u", 1),
             test::HandBits().Bit(1).Bit(0).Byte(5).Bit(0).Byte(5).Bit(1).bytes()),
         "names the byte 5 twice"},
        {"a single leaf coding bytes",
         Cat(test::UzStart(kUzTagClassic, "x.u", 3), test::HandBits().Bit(0).Byte(7).bytes()),
         "single leaf"},
        {"the codes cut short", Bytes(sound.begin(), sound.end() - 5),
         "ends within a Huffman code"},
        {"a count past the codes", with([&](Bytes& b) { PutInt32Le(&b[countAt], count + 1000); }),
         "ends within a Huffman code"},
        {"a count short of the codes", with([&](Bytes& b) { PutInt32Le(&b[countAt], count - 1); }),
         "ends within a sorted block"},
        {"a byte after the codes", Cat(sound, {0}), "goes on 1 bytes past the coded data"},
    };
    // These files are encoded from `original`, so no case sets madeFrom.
    ExpectEachFails(cases, original);
}

TEST(UzDamaged, InnerStagesFailWithAReason) {
    const Bytes original = test::SampleBytes(100'000, 22);
    // Each block in this stream is a 12-byte header (length, first row, last row) followed by
    // length + 1 rows.
    const Bytes blocks = test::BlockStreamOf(original);
    // Makes sure the first block's header is there to read and change.
    ASSERT_GT(blocks.size(), 12u);
    const int32_t length = GetInt32Le(&blocks[0]);
    const int32_t first = GetInt32Le(&blocks[4]);
    const int32_t last = GetInt32Le(&blocks[8]);
    // Changes one 4-byte field of the first block's header and wraps the result as a classic .uz
    // file.
    const auto header = [&](int32_t at, int32_t value) {
        Bytes changed = blocks;
        PutInt32Le(&changed[size_t(at)], value);
        return test::UzFromBlockStream(kUzTagClassic, changed);
    };
    // Another first row within the block: the rows then reach `last` at another step.
    int32_t otherFirst = (first + 1) % (length + 1);
    // Rows are numbered 0..length, so wrapping by length + 1 keeps otherFirst a valid row.
    // Stepping past `last` keeps this case from failing as "are both" instead of "do not link up".
    if (otherFirst == last)
        otherFirst = (otherFirst + 1) % (length + 1);
    // Wraps a hand-made run-length stream in sorted blocks, so the failure arises in the
    // run-length stage.
    const auto runs = [](const Bytes& runLengthStream, int32_t tag) {
        return test::UzFromBlockStream(tag, test::SortedBlocks(runLengthStream));
    };
    const std::vector<Damaged> cases = {
        {"a block length of 0", header(0, 0), "length 0 is outside 1..262144"},
        {"a block length past the limit", header(0, 0x40001), "length 262145 is outside"},
        {"a negative block length", header(0, -1), "length -1 is outside"},
        {"a first row beyond the block's length", header(4, length + 1), "first row"},
        {"a negative last row", header(8, -1), "last row -1 is outside"},
        {"first and last the same row", header(4, last), "are both"},
        {"rows that do not link up", header(4, otherFirst), "do not link up"},
        {"a stream ending in a block's header",
         test::UzFromBlockStream(kUzTagClassic, Cat(blocks, {1, 0, 0, 0, 5})),
         "ends within a sorted block"},
        {"a stream ending in a block's rows",
         test::UzFromBlockStream(kUzTagClassic, Bytes(blocks.begin(), blocks.end() - 3)),
         "ends within a sorted block"},
        {"a run's length below five", runs({'a', 'a', 'a', 'a', 'a', 3, 'b'}, kUzTagClassic),
         "run's length 3 is below 5", Bytes(8, 'a')},
        {"a run's length due at the end",
         runs({'b', 'a', 'a', 'a', 'a', 'a'}, kUzTagClassic),
         "ends where a run's length is due",
         {'b', 'a', 'a', 'a', 'a', 'a'}},
        {"a run's length below five in the second stage",
         test::UzFromCodedStream(kUzTagVariant, {0, 0, 0, 0, 0, 2, 1}),
         "length 2 is below 5",
         {0}},
        {"a run's length due at the end of the second stage",
         test::UzFromCodedStream(kUzTagVariant, {1, 0, 0, 0, 0, 0}),
         "ends where a run's length is due",
         {0}},
    };
    ExpectEachFails(cases, original);
}

TEST(UzDamaged, ADamagedLaterBlockKeepsTheEarlierOnesAndFails) {
    // Blocks of bytes without runs: the original's first block is the first 0x40000 bytes.
    Bytes original(3 * 0x40000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(i % 2 ? i % 251 : 251 + i % 3);
    Bytes blocks = test::BlockStreamOf(original);
    // The second block's header follows the first block's 12-byte header and its 0x40000 + 1 rows.
    const size_t second = 12 + 0x40000 + 1;
    // Setting the second block's first row to its last row makes that block damaged.
    PutInt32Le(&blocks[second + 4], GetInt32Le(&blocks[second + 8]));
    WorkerPool pool(2);
    for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const Outcome outcome = DecodeDamaged(test::UzFromBlockStream(kUzTagClassic, blocks), use);
        EXPECT_EQ(outcome.fault, CodecFault::Damaged);
        // The first block must come out whole and nothing after it, with and without the pool.
        EXPECT_TRUE(outcome.written == Bytes(original.begin(), original.begin() + 0x40000));
    }
}

}  // namespace
}  // namespace varnhold::formats
