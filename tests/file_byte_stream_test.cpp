// The codecs' streams over real files: a .uz encoded through a scratch file as its spill store
// gives the same bytes as through memory, and a limit on what a writer takes stops an unpacking
// with a reason while leaving no file.
#include "formats/files/file_byte_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/uz2_reader.h"
#include "formats/uz2_writer.h"
#include "formats/uz_writer.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/temp_folder.h"

namespace varnhold::formats {
namespace {

TEST(FileByteStream, AScratchSpillStoreEncodesAsMemoryDoes) {
    test::TempFolder folder;
    const std::vector<uint8_t> original = test::SampleBytes(3 << 20);
    const UzEncodeOptions options{.name = "Big.u"};

    MemoryByteReader fromMemory(original);
    MemoryByteWriter inMemory;
    MemorySpillStore memorySpill;
    ASSERT_TRUE(EncodeUz(fromMemory, inMemory, memorySpill, options).ok());

    test::WriteFile(folder / "Big.u", std::string(original.begin(), original.end()));
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(folder / "Big.u", error);
    ASSERT_TRUE(file) << error;
    FileByteReader fromFile(*file);
    MemoryByteWriter throughFile;
    {
        ScratchSpillStore fileSpill(folder.Path());
        ASSERT_TRUE(EncodeUz(fromFile, throughFile, fileSpill, options).ok());
    }
    EXPECT_EQ(throughFile.bytes(), inMemory.bytes());
    EXPECT_EQ(test::ListFolder(folder.Path()), "Big.u");
}

TEST(FileByteStream, AWriterRefusesPastItsLimitAndNothingIsPlaced) {
    test::TempFolder folder;
    const std::vector<uint8_t> original(200000, 0);  // packs small, unpacks large
    MemoryByteReader reader(original);
    MemoryByteWriter packed;
    ASSERT_TRUE(PackUz2(reader, packed).ok());

    for (const uint64_t limit : {uint64_t{100000}, uint64_t{200000}}) {
        SCOPED_TRACE(limit);
        const std::string destination = folder / "Zeros.u";
        {
            WholeFileWriter file(destination);
            WholeFileByteWriter writer(file, limit);
            MemoryByteReader packedReader(packed.bytes());
            const CodecResult result = UnpackUz2(packedReader, writer);
            EXPECT_EQ(writer.overLimit(), limit < original.size());
            if (limit < original.size()) {
                EXPECT_EQ(result.fault, CodecFault::WriteFailed);
            } else {
                ASSERT_TRUE(result.ok()) << result.problem;
                EXPECT_EQ(file.Place(false).outcome, CopyOutcome::Copied);
            }
        }
        EXPECT_EQ(test::ListFolder(folder.Path()), limit < original.size() ? "" : "Zeros.u");
    }
}

}  // namespace
}  // namespace varnhold::formats
