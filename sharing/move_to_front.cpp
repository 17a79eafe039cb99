/*
 * Move-to-front transform done in place: each byte becomes its place in a 256-entry list, which
 * then moves it to the front, and the decoder reverses each step on its own list. Both lists start
 * as the identity and persist across calls, so a stream split over several calls transforms as
 * one.
 */
#include "sharing/move_to_front.h"

#include <cstring>

namespace varnhold::sharing {

MoveToFrontEncoder::MoveToFrontEncoder() {
    for (int i = 0; i < 256; ++i)
        list_[i] = static_cast<uint8_t>(i);
}

void MoveToFrontEncoder::Encode(std::span<uint8_t> bytes) {
    uint8_t* list = list_;
    for (uint8_t& byte : bytes) {
        const uint8_t value = byte;
        if (list[0] == value) {
            byte = 0;
            continue;
        }
        // Shift the list down while looking for the value: one pass does both.
        uint8_t carried = list[0];
        unsigned place = 1;
        // The list always holds all 256 values, so the search stops. From a fresh list, bytes 5, 5
        // encode as 5, 0.
        while (list[place] != value) {
            const uint8_t next = list[place];
            list[place] = carried;
            carried = next;
            ++place;
        }
        list[place] = carried;
        list[0] = value;
        byte = static_cast<uint8_t>(place);
    }
}

MoveToFrontDecoder::MoveToFrontDecoder() {
    for (int i = 0; i < 256; ++i)
        list_[i] = static_cast<uint8_t>(i);
}

void MoveToFrontDecoder::Decode(std::span<uint8_t> bytes) {
    uint8_t* list = list_;
    for (uint8_t& byte : bytes) {
        const unsigned place = byte;
        const uint8_t value = list[place];
        if (place != 0) {
            // Shifts the entries ahead of `place` down one slot; the ranges overlap, hence
            // memmove.
            std::memmove(list + 1, list, place);
            list[0] = value;
        }
        byte = value;
    }
}

}  // namespace varnhold::sharing
