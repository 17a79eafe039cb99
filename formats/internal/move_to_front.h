#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The move-to-front stage of .uz: each byte is replaced by its place in a list of the 256 byte
// values, which then moves it to the front. The list starts in the order 0..255 at the
// stream's start and carries on across calls (and across the sorted blocks and their headers,
// which are one stream to this stage). Every byte is valid either way, so nothing can fail.

#include <cstdint>
#include <span>

namespace varnhold::formats {

class MoveToFrontEncoder {
public:
    MoveToFrontEncoder();
    // Codes `bytes` in place.
    void Encode(std::span<uint8_t> bytes);

private:
    uint8_t list_[256];
};

class MoveToFrontDecoder {
public:
    MoveToFrontDecoder();
    // Decodes `bytes` in place.
    void Decode(std::span<uint8_t> bytes);

private:
    uint8_t list_[256];
};

}  // namespace varnhold::formats
