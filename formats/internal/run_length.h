#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The run-length stage of .uz (both tags use it first; 5678 uses it again before Huffman
// coding). A run of one byte is written as the byte up to five times; once five were written,
// a byte with the run's whole length (5..255) follows. A run longer than 255 is cut into runs
// of 255 and a rest. Runs are found over the whole stream, as if a 0 byte came before it, so
// a stream that starts with 0 continues that "run". Both coders keep their state between
// calls: a stream may be handed over in pieces of any size.
//
// The decoder refuses a length byte below 5 (no encoder writes one) and a stream that ends
// where a length byte is due.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_stream.h"

namespace varnhold::formats {

class RunLengthEncoder {
public:
    // Appends the coded form of `bytes` (at most 6/5 of their size and 12 bytes more).
    void Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // Appends the last run; the encoder is then as new.
    void Finish(std::vector<uint8_t>& out);

private:
    uint8_t last_ = 0;
    unsigned run_ = 0;
};

class RunLengthDecoder {
public:
    // Decodes `coded` into `out`, handing it over in pieces of at most 64 KiB. False when the
    // stream is damaged (problem() says how) or `out` refused (problem() is then empty).
    bool Decode(std::span<const uint8_t> coded, ByteWriter& out);
    // Hands over the bytes held back so far (a length still due stays due); false when `out`
    // refused.
    bool Flush(ByteWriter& out);
    // Hands over what is held back; false when the stream ended where a length was due, or
    // when `out` refused.
    bool Finish(ByteWriter& out);
    const std::string& problem() const { return problem_; }

private:
    uint8_t last_ = 0;
    unsigned run_ = 0;
    bool lengthDue_ = false;
    std::string problem_;
    std::vector<uint8_t> buffer_;
    size_t held_ = 0;
};

}  // namespace varnhold::formats
