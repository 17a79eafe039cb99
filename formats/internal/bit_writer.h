#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Bits into bytes the way the .uz Huffman stage stores them: the first bit in the lowest bit
// of the first byte. The bytes collect in memory; the caller takes them out as it goes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnhold::formats {

class BitWriter {
public:
    // Appends the `count` lowest bits of `bits` (count <= 32), bit 0 first.
    void Put(uint32_t bits, unsigned count) {
        pending_ |= uint64_t{bits} << used_;
        used_ += count;
        if (used_ >= 32) {
            for (int i = 0; i < 4; ++i)
                bytes_.push_back(static_cast<uint8_t>(pending_ >> (8 * i)));
            pending_ >>= 32;
            used_ -= 32;
        }
    }
    // Appends the code of each of `bytes`: lengths[b] bits (at most 32) of codes[b], as Put
    // would, in one pass.
    void PutCodes(std::span<const uint8_t> bytes, const std::array<uint8_t, 256>& lengths,
                  const std::array<uint32_t, 256>& codes) {
        size_t at = bytes_.size();
        bytes_.resize(at + 4 * bytes.size());
        uint8_t* out = bytes_.data();
        uint64_t pending = pending_;
        unsigned used = used_;
        for (const uint8_t byte : bytes) {
            pending |= uint64_t{codes[byte]} << used;
            used += lengths[byte];
            if (used >= 32) {
                out[at] = static_cast<uint8_t>(pending);
                out[at + 1] = static_cast<uint8_t>(pending >> 8);
                out[at + 2] = static_cast<uint8_t>(pending >> 16);
                out[at + 3] = static_cast<uint8_t>(pending >> 24);
                at += 4;
                pending >>= 32;
                used -= 32;
            }
        }
        pending_ = pending;
        used_ = used;
        bytes_.resize(at);
    }
    // Writes out the bits held back, the last byte filled with 0 bits.
    void Finish() {
        for (; used_ > 0; used_ = used_ > 8 ? used_ - 8 : 0) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ >>= 8;
        }
    }
    // The whole bytes so far; the caller may clear them once handed on.
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t pending_ = 0;
    unsigned used_ = 0;
};

}  // namespace varnhold::formats
