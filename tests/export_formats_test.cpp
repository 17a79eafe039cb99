// The table of export formats: its rows are whole and each found by its name, each packer
// writes what its format's reader takes back, and every game's redirect format is a row that
// packs file by file.
#include "formats/export_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/spill_store.h"
#include "formats/uz2_reader.h"
#include "formats/uz_reader.h"
#include "game/game_family.h"
#include "tests/support/fixture_game.h"
#include "tests/support/sample_bytes.h"

namespace varnhold::formats {
namespace {

const ExportFormat& Row(std::string_view name) {
    const ExportFormat* format = FindExportFormat(name);
    EXPECT_NE(format, nullptr) << name;
    return *format;
}

// Packs `original` as the row says, a spill store in memory at hand.
std::vector<uint8_t> PackedAs(const ExportFormat& format, const std::vector<uint8_t>& original,
                              WorkerPool* pool) {
    MemoryByteReader reader(original);
    MemoryByteWriter packed;
    MemorySpillStore spill;
    const CodecResult result =
        format.pack(reader, packed,
                    {.name = "DM-Table.unr", .pool = pool, .spill = [&spill] { return &spill; }});
    EXPECT_TRUE(result.ok()) << result.problem;
    EXPECT_EQ(result.bytesRead, original.size());
    EXPECT_EQ(result.bytesWritten, packed.bytes().size());
    return packed.Take();
}

TEST(ExportFormats, EachRowIsWholeAndFoundByItsName) {
    std::set<std::string_view> names;
    for (const ExportFormat& format : ExportFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_FALSE(format.name.empty());
        EXPECT_TRUE(names.insert(format.name).second);
        EXPECT_FALSE(format.help.empty());
        EXPECT_EQ(FindExportFormat(format.name), &format);
        const bool eachFile = format.layout == ExportLayout::EachFile;
        EXPECT_EQ(format.pack != nullptr, eachFile);
        EXPECT_EQ(format.extension.starts_with("."), eachFile);
        EXPECT_EQ(format.extension.empty(), !eachFile);
    }
    EXPECT_EQ(names, (std::set<std::string_view>{"zip", "uz2", "uz", "redirect"}));
    EXPECT_EQ(Row("zip").layout, ExportLayout::OneArchive);
    EXPECT_EQ(Row("redirect").layout, ExportLayout::GamesOwn);
    EXPECT_EQ(Row("uz2").extension, ".uz2");
    EXPECT_EQ(Row("uz").extension, ".uz");
    for (const std::string_view unknown : {"", "UZ2", "gz", "uz2 "})
        EXPECT_EQ(FindExportFormat(unknown), nullptr) << unknown;
}

TEST(ExportFormats, EachPackerWritesWhatItsReaderTakesBack) {
    WorkerPool pool(2);
    const std::vector<uint8_t> original = test::SampleBytes(300'000, 9);
    for (WorkerPool* use : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const std::vector<uint8_t> uz2 = PackedAs(Row("uz2"), original, use);
        MemoryByteReader uz2Reader(uz2);
        MemoryByteWriter fromUz2;
        EXPECT_TRUE(UnpackUz2(uz2Reader, fromUz2, {.pool = use}).ok());
        EXPECT_EQ(fromUz2.bytes(), original);

        const std::vector<uint8_t> uz = PackedAs(Row("uz"), original, use);
        MemoryByteReader uzReader(uz);
        const UzHeaderReading header = ReadUzHeader(uzReader);
        ASSERT_TRUE(header.result.ok()) << header.result.problem;
        EXPECT_EQ(header.header.name, "DM-Table.unr");
        EXPECT_EQ(header.header.tag, kUzTagClassic);
        MemoryByteWriter fromUz;
        EXPECT_TRUE(DecodeUzData(uzReader, header.header.tag, fromUz, {.pool = use}).ok());
        EXPECT_EQ(fromUz.bytes(), original);
    }
}

TEST(ExportFormats, APackerAsksForASpillStoreOnlyWhenItNeedsOne) {
    const std::vector<uint8_t> original = test::SampleBytes(10'000, 4);
    for (const ExportFormat& format : ExportFormats()) {
        if (format.pack == nullptr)
            continue;
        SCOPED_TRACE(format.name);
        int asked = 0;
        MemoryByteReader reader(original);
        MemoryByteWriter packed;
        const CodecResult result =
            format.pack(reader, packed, {.name = "Sky.utx", .spill = [&asked]() -> SpillStore* {
                                             ++asked;
                                             return nullptr;
                                         }});
        // The .uz coder keeps its stream between two passes; the others need no store.
        EXPECT_EQ(asked > 0, format.name == "uz");
        if (asked > 0) {
            // Without its store a packer cannot start: nothing is read or written.
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(result.fault, CodecFault::WriteFailed);
            EXPECT_EQ(result.bytesRead, 0u);
            EXPECT_TRUE(packed.bytes().empty());
        } else {
            EXPECT_TRUE(result.ok()) << result.problem;
        }
    }
}

// The pack command takes a game's redirect format from this table by the name the game's
// description gives; a game only its own ini describes takes a description's default.
TEST(ExportFormats, EveryGamesRedirectFormatIsARowPackedFileByFile) {
    std::vector<std::string_view> names = {GameDescription{}.redirectFormat};
    for (const GameDescription& game : GameFamily())
        names.push_back(game.redirectFormat);
    for (const std::string_view name : names) {
        SCOPED_TRACE(name);
        const ExportFormat* format = FindExportFormat(name);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->layout, ExportLayout::EachFile);
    }
    EXPECT_EQ(test::UnrealTournament().redirectFormat, "uz");
    EXPECT_EQ(GameDescription{}.redirectFormat, "uz2");
}

}  // namespace
}  // namespace varnhold::formats
