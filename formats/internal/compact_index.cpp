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

CompactIndexReading ReadCompactIndex(ByteReader& reader) {
    CompactIndexReading reading;
    uint64_t magnitude = 0;
    bool negative = false;
    for (int index = 0; index < 5; ++index) {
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
        bool more = false;
        if (index == 0) {
            negative = byte & 0x80;
            more = byte & 0x40;
            magnitude = byte & 0x3F;
        } else if (index < 4) {
            more = byte & 0x80;
            magnitude |= uint64_t{byte & 0x7Fu} << (6 + 7 * (index - 1));
        } else {
            magnitude |= uint64_t{byte} << 27;
        }
        if (!more)
            break;
    }
    reading.value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return reading;
}

}  // namespace varnhold::formats
