#pragma once

// Where the .uz encoder keeps its coded stream between its two passes. One Huffman tree covers
// a whole .uz and is written before the codes, so the encoder cannot write a code until it has
// seen every byte of the stream it codes. Rather than hold that stream in memory (as large as
// the original) or sort every block twice (the costly stage), it writes the stream here once,
// as it makes it, and reads it back once. The caller chooses the store: memory for small files,
// an unnamed temporary file for any size, which keeps the encoder's own memory to a few
// blocks per core.
//
// Used in this order only: Write any number of times, then Rewind once, then Read to the end.

#include <optional>
#include <span>
#include <vector>

#include "formats/byte_stream.h"

namespace varnhold::formats {

class SpillStore : public ByteWriter, public ByteReader {
public:
    // Ends writing; Read then starts from the first byte written. False when that fails.
    virtual bool Rewind() = 0;
};

// A store in memory: as large as what is written.
class MemorySpillStore final : public SpillStore {
public:
    bool Write(std::span<const uint8_t> bytes) override;
    bool Rewind() override;
    std::optional<size_t> Read(std::span<uint8_t> out) override;

private:
    std::vector<uint8_t> bytes_;
    size_t read_ = 0;
};

}  // namespace varnhold::formats
