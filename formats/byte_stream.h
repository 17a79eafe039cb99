#pragma once

// The byte streams every codec here reads and writes, so that one codec serves a file, a pipe
// or memory alike. A codec calls them only from the thread that called the codec, front to
// back, and never seeks: a caller may hand it a plain file, a download or a buffer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnhold::formats {

// Where a codec takes its input from.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Fills `out` with the next bytes and says how many it put there: all of out.size(), or
    // fewer only when the stream has ended (and 0 from then on). nullopt when reading failed;
    // the codec then stops and reports CodecFault::ReadFailed (the reader keeps the cause).
    virtual std::optional<size_t> Read(std::span<uint8_t> out) = 0;
};

// Where a codec puts its output.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    // Takes all of `bytes`, or returns false; the codec then stops and reports
    // CodecFault::WriteFailed (the writer keeps the cause). A writer may refuse on purpose,
    // for example past a size it allows.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
};

// Bytes held in memory, read front to back. The bytes must outlive the reader.
class MemoryByteReader final : public ByteReader {
public:
    explicit MemoryByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<size_t> Read(std::span<uint8_t> out) override;

private:
    std::span<const uint8_t> bytes_;
};

// Collects everything written in memory.
class MemoryByteWriter final : public ByteWriter {
public:
    bool Write(std::span<const uint8_t> bytes) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace varnhold::formats
