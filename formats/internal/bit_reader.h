#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Bits from a ByteReader the way the .uz Huffman stage stores them: the first bit in the
// lowest bit of the first byte. Reads ahead in blocks of 64 KiB; knows how many whole bytes
// were not used, so that bytes after the coded data can be found.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/internal/little_endian.h"

namespace varnhold::formats {

class BitReader {
public:
    explicit BitReader(ByteReader& reader);

    // Reads `count` bits (count <= 24), the first in bit 0. False when the stream ends first
    // (nothing is taken then) or reading failed (failed() tells).
    bool Read(unsigned count, uint32_t& value);
    bool failed() const { return failed_; }
    // Bytes taken from the ByteReader so far.
    uint64_t bytesRead() const { return bytesRead_; }
    // Reads the stream to its end and says how many whole bytes follow the last bit taken;
    // nullopt when reading failed.
    std::optional<uint64_t> CountBytesLeft();

    // For decoders that take bits by hand, in a window they keep in local variables while
    // they work (the reader's own would be reread after every byte they write): Fill makes
    // `window` hold at least 57 bits while the stream has them, from bit 0, `available`
    // telling how many; the decoder drops those it takes by shifting. It hands the window
    // back with SetWindow before calling any other member.
    void CopyWindow(uint64_t& window, unsigned& available) const {
        window = window_;
        available = available_;
    }
    void SetWindow(uint64_t window, unsigned available) {
        window_ = window;
        available_ = available;
    }
    void Fill(uint64_t& window, unsigned& available) {
        if (end_ - next_ >= 8) {
            window |= GetUint64Le(next_) << available;
            next_ += (63 - available) >> 3;
            available |= 56;
        } else {
            SetWindow(window, available);
            FillSlowly();
            CopyWindow(window, available);
        }
    }

private:
    void FillSlowly();
    bool Fetch();

    ByteReader& reader_;
    std::vector<uint8_t> buffer_;
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ended_ = false;
    bool failed_ = false;
    uint64_t bytesRead_ = 0;
    uint64_t window_ = 0;
    unsigned available_ = 0;
};

}  // namespace varnhold::formats
