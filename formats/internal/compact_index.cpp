/*
 * Writes and reads the compact index. AppendCompactIndex emits the sign and six bits first, then
 * seven-bit groups each with a follow flag, then a whole last byte. ReadCompactIndex feeds one
 * byte at a time from a ByteReader to a CompactIndexDecoder until Take says no more follow,
 * reporting a failed read or an end before the last byte.
 */
#include "formats/internal/compact_index.h"

namespace varnhold::formats {

void AppendCompactIndex(int32_t value, std::vector<uint8_t>& out) {
    // The magnitude of INT32_MIN does not fit int32_t; it does fit uint32_t.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : uint32_t(value);
    uint8_t first = static_cast<uint8_t>((value < 0 ? 0x80 : 0) | (magnitude & 0x3F));
    magnitude >>= 6;
    if (magnitude == 0) {
        out.push_back(first);
        return;
    }
    out.push_back(first | 0x40);
    // For 100: the first byte is 0x64 (0x40 with 36), then 1, as 100 >> 6 is 1.
    for (int i = 0; i < 3; ++i) {
        const auto bits = static_cast<uint8_t>(magnitude & 0x7F);
        magnitude >>= 7;
        if (magnitude == 0) {
            out.push_back(bits);
            return;
        }
        out.push_back(bits | 0x80);
    }
    out.push_back(static_cast<uint8_t>(magnitude));
}

bool CompactIndexDecoder::Take(uint8_t byte) {
    const int index = taken_++;
    if (index == 0) {
        negative_ = byte & 0x80;
        magnitude_ = byte & 0x3F;
        return byte & 0x40;
    }
    if (index < 4) {
        magnitude_ |= uint64_t{byte & 0x7Fu} << (6 + 7 * (index - 1));
        return byte & 0x80;
    }
    // The fifth byte lands at bit 27, after 6 + 3 × 7 bits, with all eight of its bits.
    magnitude_ |= uint64_t{byte} << 27;
    return false;
}

CompactIndexReading ReadCompactIndex(ByteReader& reader) {
    CompactIndexReading reading;
    CompactIndexDecoder decoder;
    for (bool more = true; more;) {
        uint8_t byte = 0;
        const std::optional<size_t> got = reader.Read({&byte, 1});
        if (!got) {
            reading.outcome = CompactIndexReading::Outcome::ReadFailed;
            return reading;
        }
        if (*got == 0) {
            reading.outcome = CompactIndexReading::Outcome::CutShort;
            return reading;
        }
        ++reading.length;
        more = decoder.Take(byte);
    }
    reading.value = decoder.value();
    return reading;
}

}  // namespace varnhold::formats
