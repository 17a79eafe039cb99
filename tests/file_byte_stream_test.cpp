// The codecs' streams over real files: a .uz encoded through a scratch file as its spill store
// gives the same bytes as through memory, a limit on what a writer takes stops an unpacking
// with a reason while leaving no file, and a file written to while it is read fails the read
// that would end it, also inside a zip archive.
#include "formats/files/file_byte_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/files/zip_archive_writer.h"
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

// Writes `bytes` over the file at `path` in place while a reader holds it open, as another
// program saving it would (which the test support's WriteFile, holding it alone, cannot do on
// Windows).
void SaveInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// What another program may do to a file between its opening and the end of its reading.
struct FileChange {
    const char* what;
    std::function<void(const std::string&)> change;
};

std::vector<FileChange> FileChanges(const std::string& bytes, long long time) {
    return {
        {"saved again, same bytes, new time",
         [=](const std::string& path) {
             SaveInPlace(path, bytes);
             test::SetModificationTime(path, time + 2);
         }},
        {"grown, time set back",
         [=](const std::string& path) {
             SaveInPlace(path, bytes + "more");
             test::SetModificationTime(path, time);
         }},
        {"cut short", [=](const std::string& path) { SaveInPlace(path, bytes.substr(0, 100)); }},
    };
}

// `bytes` written to `path` with the modification time `time`, then opened for reading.
RandomAccessFile OpenFreshFile(const std::string& path, const std::string& bytes, long long time) {
    test::WriteFile(path, bytes);
    test::SetModificationTime(path, time);
    std::string error;
    std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (!file)
        throw std::runtime_error("cannot open " + path + ": " + error);
    return std::move(*file);
}

// Hands on what `inner` reads, running `meanwhile` once after the first read: another program
// writing to the file in the middle of its reading.
class ReaderThatChangesItsFile final : public ByteReader {
public:
    ReaderThatChangesItsFile(FileByteReader& inner, std::function<void()> meanwhile)
        : inner_(inner), meanwhile_(std::move(meanwhile)) {}
    std::optional<size_t> Read(std::span<uint8_t> out) override {
        const std::optional<size_t> got = inner_.Read(out);
        if (meanwhile_)
            std::exchange(meanwhile_, nullptr)();
        return got;
    }

private:
    FileByteReader& inner_;
    std::function<void()> meanwhile_;
};

TEST(FileByteStream, AFileChangedWhileItIsReadFailsTheReadThatWouldEndIt) {
    test::TempFolder folder;
    const std::string path = folder / "DM-Deck.unr";
    const std::vector<uint8_t> sample = test::SampleBytes(3 * 4096);  // a whole number of pieces
    const std::string bytes(sample.begin(), sample.end());
    const long long time = 1262347384;
    std::vector<FileChange> rows = FileChanges(bytes, time);
    rows.push_back({"left alone", [](const std::string&) {}});
    for (const FileChange& row : rows) {
        SCOPED_TRACE(row.what);
        const RandomAccessFile file = OpenFreshFile(path, bytes, time);
        FileByteReader stored(file);
        ReaderThatChangesItsFile reader(stored, [&] { row.change(path); });

        std::string read;
        std::vector<uint8_t> piece(4096);
        std::optional<size_t> got;
        while ((got = reader.Read(piece)) && *got == piece.size())
            read.append(piece.begin(), piece.end());

        const bool alone = std::string(row.what) == "left alone";
        EXPECT_EQ(got, alone ? std::optional<size_t>(0) : std::nullopt);
        EXPECT_EQ(stored.changed(), !alone);
        if (alone)
            EXPECT_TRUE(read == bytes);
        else
            EXPECT_EQ(stored.failure(), "the file changed while it was read");
    }
}

// A zip's member of a file that changed while it was added spoils the archive, which its caller
// then does not place.
TEST(FileByteStream, AZipMemberOfAFileChangedWhileItIsAddedFailsTheArchive) {
    test::TempFolder folder;
    const std::string path = folder / "DM-Deck.unr";
    const std::vector<uint8_t> sample = test::SampleBytes(300000);  // more than one piece
    const std::string bytes(sample.begin(), sample.end());
    const long long time = 1262347384;
    for (const FileChange& row : FileChanges(bytes, time)) {
        SCOPED_TRACE(row.what);
        const RandomAccessFile file = OpenFreshFile(path, bytes, time);
        FileByteReader stored(file);
        // The change comes once the archive has taken the first piece.
        ReaderThatChangesItsFile reader(stored, [&] { row.change(path); });
        WholeFileWriter out(folder / "share.zip");
        ZipArchiveWriter archive(out);

        EXPECT_FALSE(archive.Add("maps/DM-Deck.unr", time, file.Size(), reader));

        EXPECT_TRUE(stored.changed());
        EXPECT_FALSE(archive.failure().empty());
    }
}

}  // namespace
}  // namespace varnhold::formats
