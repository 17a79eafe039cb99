/*
 * Keeps a 64 KiB block of bytes from the ByteReader between next_ and end_, and a 64-bit window of
 * bits already taken from it. Fetch refills the block, FillSlowly moves bytes into the window near
 * the block's end, and Read and CountBytesLeft take from the window.
 */
#include "formats/internal/bit_reader.h"

#include <cstring>

namespace varnhold::formats {

namespace {
constexpr size_t kBlock = 64 * 1024;
}

BitReader::BitReader(ByteReader& reader) : reader_(reader), buffer_(kBlock) {
    next_ = end_ = buffer_.data();
}

bool BitReader::Fetch() {
    if (ended_ || failed_)
        return false;
    // The bytes not yet used move to the front; the rest of the block is read after them.
    const size_t kept = size_t(end_ - next_);
    std::memmove(buffer_.data(), next_, kept);
    const std::optional<size_t> got = reader_.Read({buffer_.data() + kept, buffer_.size() - kept});
    next_ = buffer_.data();
    end_ = buffer_.data() + kept;
    if (!got) {
        failed_ = true;
        return false;
    }
    bytesRead_ += *got;
    end_ += *got;
    // A short read marks the end, so later Fetch calls return false without asking the reader
    // again.
    if (*got < buffer_.size() - kept)
        ended_ = true;
    return *got > 0;
}

void BitReader::FillSlowly() {
    // With fewer than 8 bytes in the block, refill first; if that brings 8 or more, the fast
    // 8-byte load applies.
    if (end_ - next_ < 8 && Fetch() && end_ - next_ >= 8) {
        Fill(window_, available_);
        return;
    }
    while (available_ <= 56 && next_ < end_) {
        window_ |= uint64_t{*next_++} << available_;
        available_ += 8;
    }
}

bool BitReader::Read(unsigned count, uint32_t& value) {
    if (available_ < count)
        Fill(window_, available_);
    if (available_ < count)
        return false;
    value = static_cast<uint32_t>(window_ & ((uint64_t{1} << count) - 1));
    window_ >>= count;
    available_ -= count;
    return true;
}

std::optional<uint64_t> BitReader::CountBytesLeft() {
    // Only whole bytes still in the window count: 13 bits held give 1.
    uint64_t left = available_ / 8 + uint64_t(end_ - next_);
    next_ = end_;
    while (Fetch()) {
        left += uint64_t(end_ - next_);
        next_ = end_;
    }
    if (failed_)
        return std::nullopt;
    return left;
}

}  // namespace varnhold::formats
