#include "formats/internal/run_length.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/internal/little_endian.h"

namespace varnhold::formats {
namespace {

constexpr unsigned kLead = 5;       // times a byte is written before its run's length
constexpr unsigned kLongest = 255;  // the longest run one length byte holds

inline uint8_t* EmitRun(uint8_t* at, uint8_t byte, unsigned run) {
    const unsigned written = run < kLead ? run : kLead;
    std::memset(at, byte, written);
    at += written;
    if (run >= kLead)
        *at++ = static_cast<uint8_t>(run);
    return at;
}

constexpr size_t kPiece = 64 * 1024;

constexpr uint64_t kHighLanes = 0x8080808080808080;
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;

// The high bit of each byte lane of `word` that repeats the byte before it (`last` before the
// first); the first lane never does where no run is under way (`run` 0: after a run's length).
inline uint64_t EqualToPrevious(uint64_t word, uint8_t last, unsigned run) {
    const uint64_t differences = word ^ (word << 8 | last);
    // A lane's high bit ends up set exactly where the lane is not zero, with no carry between
    // lanes.
    const uint64_t nonZero = ((differences & kLowBits) + kLowBits) | differences;
    const uint64_t equal = ~nonZero & kHighLanes;
    return run == 0 ? equal & ~uint64_t{0x80} : equal;
}

// How many lanes from the first repeat the byte before them.
inline unsigned LeadingLanes(uint64_t equal) {
    const uint64_t other = ~equal & kHighLanes;
    return other == 0 ? 8 : unsigned(std::countr_zero(other)) / 8;
}

}  // namespace

void RunLengthEncoder::Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + bytes.size() + bytes.size() / 5 + 12);
    uint8_t* at = out.data() + start;
    uint8_t last = last_;
    unsigned run = run_;
    for (const uint8_t byte : bytes) {
        if (byte != last || run == kLongest) {
            at = EmitRun(at, last, run);
            last = byte;
            run = 0;
        }
        ++run;
    }
    last_ = last;
    run_ = run;
    out.resize(size_t(at - out.data()));
}

void RunLengthEncoder::Finish(std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + kLead + 1);
    out.resize(size_t(EmitRun(out.data() + start, last_, run_) - out.data()));
    last_ = 0;
    run_ = 0;
}

bool RunLengthDecoder::Flush(ByteWriter& out) {
    const bool written = held_ == 0 || out.Write({buffer_.data(), held_});
    held_ = 0;
    return written;
}

bool RunLengthDecoder::Decode(std::span<const uint8_t> coded, ByteWriter& out) {
    // Input in steps small enough that what a step gives always fits after a flush: at most
    // one length byte in six adds 250 bytes, and bytes go out eight at a time, the last few
    // of them past what the step gives.
    constexpr size_t kStep = 1024;
    constexpr size_t kMostFromStep = kStep + (kStep / 6 + 1) * (kLongest - kLead) + 8;
    if (buffer_.empty())
        buffer_.resize(kPiece + kMostFromStep);
    uint8_t last = last_;
    unsigned run = run_;
    bool lengthDue = lengthDue_;
    while (!coded.empty()) {
        if (held_ + kMostFromStep > buffer_.size() && !Flush(out))
            return false;
        const std::span<const uint8_t> step = coded.first(std::min(kStep, coded.size()));
        coded = coded.subspan(step.size());
        uint8_t* at = buffer_.data() + held_;
        const uint8_t* in = step.data();
        const uint8_t* const end = in + step.size();
        while (in < end) {
            if (lengthDue) {
                const uint8_t length = *in++;
                if (length < kLead) {
                    problem_ = "a run's length " + std::to_string(length) + " is below " +
                               std::to_string(kLead);
                    return false;
                }
                std::memset(at, last, length - kLead);
                at += length - kLead;
                lengthDue = false;
                run = 0;
                continue;
            }
            if (end - in >= 8) {
                // Most stretches of eight bytes hold no run's fifth byte and pass as they are.
                const uint64_t word = GetUint64Le(in);
                const uint64_t equal = EqualToPrevious(word, last, run);
                const unsigned leading = LeadingLanes(equal);
                // A lane is the fifth of a run where it and the three before it repeat.
                const uint64_t fifths = equal & equal << 8 & equal << 16 & equal << 24;
                const bool runDone = run + leading >= kLead || fifths != 0;
                unsigned taken = 8;
                if (run + leading >= kLead)
                    taken = kLead - run;
                else if (fifths != 0)
                    taken = unsigned(std::countr_zero(fifths)) / 8 + 1;
                std::memcpy(at, in, 8);
                at += taken;
                in += taken;
                last = in[-1];
                lengthDue = runDone;
                // Otherwise the lanes repeating at the top are the run under way (not all
                // eight: that would hold a fifth).
                if (!runDone)
                    run = unsigned(std::countl_zero(~equal & kHighLanes)) / 8 + 1;
                continue;
            }
            const uint8_t byte = *in++;
            *at++ = byte;
            run = byte == last ? run + 1 : 1;
            last = byte;
            lengthDue = run == kLead;
        }
        held_ = size_t(at - buffer_.data());
    }
    last_ = last;
    run_ = run;
    lengthDue_ = lengthDue;
    return true;
}

bool RunLengthDecoder::Finish(ByteWriter& out) {
    if (lengthDue_) {
        problem_ = "the stream ends where a run's length is due";
        return false;
    }
    return Flush(out);
}

}  // namespace varnhold::formats
