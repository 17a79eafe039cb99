// The pieces of a .uz header: the engine's compact index and the portable file name check a
// caller applies to a stored name.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/compact_index.h"
#include "formats/portable_file_name.h"

namespace varnhold::formats {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads a single compact index from the start of `bytes`, leaving any later bytes unread.
CompactIndexReading Read(const Bytes& bytes) {
    MemoryByteReader reader(bytes);
    return ReadCompactIndex(reader);
}

// For example, 64 is written as 0x40 (the "more" bit set, low 6 bits 0), then 0x01, which holds 64
// >> 6. For int32 min, 0xC0 carries the sign and "more" bits for a magnitude of 2^31.
TEST(CompactIndex, WritesTheShortestFormAndReadsItBack) {
    // sign and 6 bits; then 7 bits a byte with "more" in bit 7; a fifth byte of 8 bits.
    const std::vector<std::pair<int32_t, Bytes>> cases = {
        {0, {0x00}},
        {63, {0x3F}},
        {-63, {0xBF}},
        {64, {0x40, 0x01}},
        {-64, {0xC0, 0x01}},
        {8191, {0x7F, 0x7F}},
        {8192, {0x40, 0x80, 0x01}},
        {1 << 20, {0x40, 0x80, 0x80, 0x01}},
        {1 << 27, {0x40, 0x80, 0x80, 0x80, 0x01}},
        {std::numeric_limits<int32_t>::max(), {0x7F, 0xFF, 0xFF, 0xFF, 0x0F}},
        {std::numeric_limits<int32_t>::min(), {0xC0, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const auto& [value, bytes] : cases) {
        SCOPED_TRACE(value);
        Bytes written;
        AppendCompactIndex(value, written);
        EXPECT_EQ(written, bytes);
        const CompactIndexReading reading = Read(bytes);
        EXPECT_EQ(reading.outcome, CompactIndexReading::Outcome::Read);
        EXPECT_EQ(reading.value, value);
        // Checking the length against the expected size shows the reader consumed exactly the
        // shortest form.
        EXPECT_EQ(reading.length, bytes.size());
    }
}

TEST(CompactIndex, ReadsLongerFormsAndStopsAtFiveBytes) {
    // 0x45 gives "more" and 5, 0x80 adds zero bits and asks for more, and 0x00 ends the value.
    // That makes 3 bytes, and 0x99 is never read.
    const CompactIndexReading padded = Read({0x45, 0x80, 0x00, 0x99});
    EXPECT_EQ(padded.value, 5);
    EXPECT_EQ(padded.length, 3u);
    // Five bytes at most: the fifth's bit 7 is a value bit, not "more".
    const CompactIndexReading widest = Read({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    // The first four bytes give 63 + (127 << 6) + (127 << 13) + (127 << 20) = 2^27 - 1. All eight
    // bits of the fifth byte then sit above that.
    EXPECT_EQ(widest.value, (int64_t{0xFF} << 27) | ((int64_t{1} << 27) - 1));
    EXPECT_EQ(widest.length, 5u);
    // Both bytes promise another byte and the input ends.
    EXPECT_EQ(Read({0x40, 0x80}).outcome, CompactIndexReading::Outcome::CutShort);
    EXPECT_EQ(Read({}).outcome, CompactIndexReading::Outcome::CutShort);
}

TEST(PortableFileName, TakesFileNamesAndRefusesPathsAndControls) {
    for (const std::string name : {"DM-Deck16][.unr", "Botpack.u", "x", "...", ".hidden", "a b.utx",
                                   "\xC7\x8D"
                                   "rena.unr",
                                   "\xF0\x9F\x8E\xAE.u"}) {
        EXPECT_TRUE(IsPortableFileName(name)) << name;
    }
    // Refused names include path separators, a drive-style colon, control characters, an embedded
    // NUL (hence the explicit length of 6), DEL, the C1 control U+0085, bytes that are not UTF-8,
    // and an overlong two-byte form.
    const std::vector<std::string> refused = {"",
                                              ".",
                                              "..",
                                              "Maps/DM-X.unr",
                                              "/etc/passwd",
                                              "..\\System\\x.u",
                                              "C:x.u",
                                              "a:b",
                                              "tab\there",
                                              std::string("nul\0in", 6),
                                              "del\x7F",
                                              "c1\xC2\x85",
                                              "\xFF\xFE",
                                              "\xC0\xAF"};
    for (const std::string& name : refused)
        EXPECT_FALSE(IsPortableFileName(name)) << name;
}

}  // namespace
}  // namespace varnhold::formats
