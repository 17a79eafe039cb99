#pragma once

// A zip archive written through minizip into a whole-or-absent file (whole_file_writer.h):
// each file deflated at zlib's default level, its name in UTF-8 with the zip's UTF-8 flag,
// its modification time both as the zip's own local date (two-second steps, as every unzip
// reads it; 1980 to 2107, a time outside at the nearer end) and as the exact UTC second in the
// "UT" extra field where its 32 bits hold it (which Info-ZIP's unzip restores), and Zip64 fields
// for a file of 4 GiB or more. Readable by any unzip tool.
//
// Once an Add or Finish has failed, the archive is not sound: the caller does not place the
// file. A file that cannot be read to its end fails the whole archive (its entry is cut
// short), so a caller opens each file before adding it.

#include <cstdint>
#include <string>

#include "formats/byte_stream.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold::formats {

class ZipArchiveWriter {
public:
    explicit ZipArchiveWriter(WholeFileWriter& file);
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Adds `path` (UTF-8, folders separated by "/") holding what `bytes` gives, `size` bytes
    // (used to choose Zip64), modified at `modifiedAt` (seconds since 1970, UTC).
    bool Add(const std::string& path, int64_t modifiedAt, uint64_t size, ByteReader& bytes);
    // Writes the archive's central directory; the file is then complete.
    bool Finish();
    // The first failure in plain words, "" while all is well.
    const std::string& failure() const { return failure_; }

private:
    bool Fail(std::string reason);

    WholeFileWriter& file_;
    void* zip_ = nullptr;  // minizip's zipFile
    std::string failure_;
};

}  // namespace varnhold::formats
