#include "formats/internal/move_to_front.h"

#include <bit>
#include <cstring>

#include "formats/internal/little_endian.h"

namespace varnhold::formats {

namespace {

void StoreHead(uint64_t head, uint8_t* list) {
    for (int i = 0; i < 8; ++i)
        list[i] = static_cast<uint8_t>(head >> (8 * i));
}

}  // namespace

MoveToFrontEncoder::MoveToFrontEncoder() {
    for (int i = 0; i < 256; ++i)
        list_[i] = static_cast<uint8_t>(i);
}

void MoveToFrontEncoder::Encode(std::span<uint8_t> bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    uint8_t* list = list_;
    // As in decoding, the list's first eight bytes stay in a register; a byte among them is
    // found by comparing all eight at once.
    uint64_t head = GetUint64Le(list);
    for (uint8_t& byte : bytes) {
        const uint8_t value = byte;
        const uint64_t differences = head ^ (kOnes * value);
        // The lowest byte of `differences` that is 0 has its high bit set here (bytes above it
        // may show wrongly; only the lowest is used).
        const uint64_t zeros = (differences - kOnes) & ~differences & kHighs;
        if (zeros != 0) {
            // The bytes up to the value's place, and those before it, as masks (the shift
            // wraps to 0 for the last place, giving all ones).
            const uint64_t through = ((zeros & (0 - zeros)) << 1) - 1;
            head = (head & ~through) | (head & (through >> 8)) << 8 | value;
            byte = static_cast<uint8_t>(std::countr_zero(zeros) / 8);
            continue;
        }
        StoreHead(head, list);
        unsigned place = 8;
        while (list[place] != value)
            ++place;
        std::memmove(list + 1, list, place);
        list[0] = value;
        head = GetUint64Le(list);
        byte = static_cast<uint8_t>(place);
    }
    StoreHead(head, list);
}

MoveToFrontDecoder::MoveToFrontDecoder() {
    for (int i = 0; i < 256; ++i)
        list_[i] = static_cast<uint8_t>(i);
}

void MoveToFrontDecoder::Decode(std::span<uint8_t> bytes) {
    uint8_t* list = list_;
    // Most places after block sorting are small: the list's first eight bytes stay in a
    // register, where a move to the front is a few shifts, and go back to the list only for
    // a place further down.
    uint64_t head = GetUint64Le(list);
    for (uint8_t& byte : bytes) {
        const unsigned place = byte;
        if (place < 8) {
            const unsigned shift = 8 * place;
            const uint64_t value = (head >> shift) & 0xFF;
            // The bytes up to the place, and those before it (2 << 63 wraps to 0: all ones).
            const uint64_t through = (uint64_t{2} << (shift + 7)) - 1;
            head = (head & ~through) | (head & (through >> 8)) << 8 | value;
            byte = static_cast<uint8_t>(value);
            continue;
        }
        StoreHead(head, list);
        const uint8_t value = list[place];
        std::memmove(list + 1, list, place);
        list[0] = value;
        head = GetUint64Le(list);
        byte = value;
    }
    StoreHead(head, list);
}

}  // namespace varnhold::formats
