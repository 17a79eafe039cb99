// codec_seeds FOLDER: writes the first inputs of the .uz2 and .uz reader fuzz targets into
// FOLDER/uz2_reader and FOLDER/uz_reader: small files the codecs pack themselves (both .uz tags,
// a UTF-16 name, runs, empty originals) and a few cut short.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/spill_store.h"
#include "formats/uz2_writer.h"
#include "formats/uz_format.h"
#include "formats/uz_writer.h"
#include "support/sample_bytes.h"

namespace {

using namespace varnhold::formats;
using Bytes = std::vector<uint8_t>;

// Writes the bytes in binary mode; the stream is a temporary, so the file is closed when this
// statement ends.
void Save(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // The one argument is the output folder; any other count exits with status 2.
    if (argc != 2)
        return 2;
    const std::filesystem::path uz2 = std::filesystem::path(argv[1]) / "uz2_reader";
    const std::filesystem::path uz = std::filesystem::path(argv[1]) / "uz_reader";
    std::filesystem::create_directories(uz2);
    std::filesystem::create_directories(uz);

    std::vector<Bytes> originals;
    // Sizes from empty to 40,000 bytes, each sample made with its own size as the second argument,
    // so every run writes the same seeds.
    for (const size_t size : {0, 1, 100, 5'000, 40'000})
        originals.push_back(varnhold::test::SampleBytes(size, static_cast<uint32_t>(size)));
    // A long run of one byte value, for the codecs' run handling.
    originals.push_back(Bytes(3'000, 'A'));
    for (size_t i = 0; i < originals.size(); ++i) {
        const Bytes& original = originals[i];
        const std::string stem = "seed" + std::to_string(i);
        MemoryByteReader reader(original);
        MemoryByteWriter packed;
        PackUz2(reader, packed);
        Save(uz2 / (stem + ".uz2"), packed.bytes());
        // The cut copy keeps the first half of the packed bytes, e.g. 25 of 50.
        Save(uz2 / (stem + "-cut.uz2"),
             Bytes(packed.bytes().begin(),
                   packed.bytes().begin() + long(packed.bytes().size() / 2)));

        // Each original is coded once per tag; the tag's number goes into the file name, as in
        // "seed2-<tag>.uz".
        for (const int32_t tag : {kUzTagClassic, kUzTagVariant}) {
            MemoryByteReader again(original);
            MemoryByteWriter coded;
            MemorySpillStore spill;
            // Odd indices take a plain ASCII name; even ones take a name with two non-ASCII
            // letters.
            const std::string name = i % 2 ? "Seed.u"
                                           : "S\xC3\xA9\xC3\xA9"
                                             "d.u";
            // Refusal is off so that even an empty or incompressible original still yields a coded
            // file.
            EncodeUz(again, coded, spill,
                     {.name = name, .tag = tag, .refuseLargerThanInput = false});
            const std::string file = stem + "-" + std::to_string(tag);
            Save(uz / (file + ".uz"), coded.bytes());
            // The cut .uz copy keeps two thirds of the coded bytes, e.g. 60 of 90.
            Save(uz / (file + "-cut.uz"),
                 Bytes(coded.bytes().begin(),
                       coded.bytes().begin() + long(coded.bytes().size() * 2 / 3)));
        }
    }
    return 0;
}
