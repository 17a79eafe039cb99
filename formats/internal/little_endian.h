#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Little-endian integers in byte buffers, as the engine's formats store them on any machine:
// every reader of the formats takes its numbers through these.

#include <cstdint>

namespace varnhold::formats {

inline void PutInt32Le(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8);
    at[2] = static_cast<uint8_t>(bits >> 16);
    at[3] = static_cast<uint8_t>(bits >> 24);
}

inline uint16_t GetUint16Le(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t GetUint32Le(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline int32_t GetInt32Le(const uint8_t* at) {
    return static_cast<int32_t>(GetUint32Le(at));
}

// Eight bytes as one number, the first in the lowest bits: a word of them for the codecs
// that look at several bytes at once (compilers make it one load on little-endian machines).
inline uint64_t GetUint64Le(const uint8_t* at) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = word << 8 | at[i];
    return word;
}

}  // namespace varnhold::formats
