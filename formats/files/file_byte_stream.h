#pragma once

// The codecs' byte streams (formats/byte_stream.h) over real files: a regular file read front
// to back, a whole-or-absent file written front to back (with a limit on what it takes, for
// output whose size an outside file decides), and the .uz encoder's spill store in a scratch
// file, so that its memory stays a few blocks whatever the size of the original. Each keeps
// the first failure's reason in plain words for the report line.

#include <cstdint>
#include <string>

#include "formats/byte_stream.h"
#include "formats/spill_store.h"
#include "platform/files/random_access_file.h"
#include "platform/files/scratch_file.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold::formats {

// Reads the file as it was when opened: its size then is its end. A file that another program
// writes to meanwhile fails the read that would end the stream (it is cut short, or its size or
// modification time is no longer what it was), so a codec never finishes on bytes of two
// versions.
class FileByteReader final : public ByteReader {
public:
    explicit FileByteReader(const RandomAccessFile& file) : file_(file) {}
    std::optional<size_t> Read(std::span<uint8_t> out) override;
    const std::string& failure() const { return failure_; }
    // Whether reading failed because the file changed while it was read.
    bool changed() const { return changed_; }

private:
    std::optional<size_t> Changed();

    const RandomAccessFile& file_;
    uint64_t offset_ = 0;
    bool endChecked_ = false;
    bool changed_ = false;
    std::string failure_;
};

// Writes into `file`, refusing (with a reason) to take more than `limit` bytes in all.
class WholeFileByteWriter final : public ByteWriter {
public:
    explicit WholeFileByteWriter(WholeFileWriter& file, uint64_t limit = UINT64_MAX)
        : file_(file), limit_(limit) {}
    bool Write(std::span<const uint8_t> bytes) override;
    // Whether a write was refused for passing the limit.
    bool overLimit() const { return overLimit_; }
    // The file's failure in plain words, "" when it has none.
    const std::string& failure() const { return file_.failure().reason; }

private:
    WholeFileWriter& file_;
    uint64_t limit_;
    uint64_t written_ = 0;
    bool overLimit_ = false;
};

class ScratchSpillStore final : public SpillStore {
public:
    // The scratch file goes in `folder` (see scratch_file.h).
    explicit ScratchSpillStore(const std::string& folder) : file_(folder) {}
    bool Write(std::span<const uint8_t> bytes) override;
    bool Rewind() override;
    std::optional<size_t> Read(std::span<uint8_t> out) override;
    const std::string& failure() const { return file_.failure(); }

private:
    ScratchFile file_;
};

}  // namespace varnhold::formats
