#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The engine's compact index: a signed integer in one to five bytes. The first byte holds the
// sign in bit 7, "another byte follows" in bit 6 and the magnitude's lowest six bits in bits
// 5..0; the second to fourth bytes hold "another byte follows" in bit 7 and the next seven
// bits in bits 6..0; a fifth byte gives eight more bits. Writing makes the shortest form;
// reading takes any form, at most five bytes, and gives the value as 64-bit so that a value
// outside 32 bits shows as out of range rather than wrapping. Every reader of the formats
// decodes through CompactIndexDecoder, whatever it takes its bytes from.

#include <cstdint>
#include <vector>

#include "formats/byte_stream.h"

namespace varnhold::formats {

void AppendCompactIndex(int32_t value, std::vector<uint8_t>& out);

// Decodes one compact index handed over a byte at a time.
class CompactIndexDecoder {
public:
    // Takes the next byte; true while another byte follows (never after the fifth).
    bool Take(uint8_t byte);
    // The value of the bytes taken: a magnitude of up to 35 bits, with its sign.
    int64_t value() const {
        return negative_ ? -static_cast<int64_t>(magnitude_) : static_cast<int64_t>(magnitude_);
    }

private:
    uint64_t magnitude_ = 0;
    bool negative_ = false;
    int taken_ = 0;
};

struct CompactIndexReading {
    enum class Outcome { Read, CutShort, ReadFailed };
    Outcome outcome = Outcome::Read;
    int64_t value = 0;
    size_t length = 0;  // bytes taken from the reader
};

// Reads one compact index from the reader, a byte at a time, taking nothing after it.
CompactIndexReading ReadCompactIndex(ByteReader& reader);

}  // namespace varnhold::formats
