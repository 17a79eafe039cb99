/*
 * Run-length coding where a run of five or more equal bytes is written as five copies followed by
 * one byte holding the whole run's length, so shorter runs pass through unchanged.
 * RunLengthEncoder keeps the last byte and its open run across Encode calls, so Finish must follow
 * to emit that run. RunLengthDecoder keeps the same state plus whether a length byte is due. It
 * gathers output in its own buffer and hands it to a ByteWriter when the buffer fills, on Flush or
 * on Finish.
 */
#include "sharing/run_length.h"

#include <algorithm>
#include <cstring>

namespace varnhold::sharing {
namespace {

constexpr unsigned kLead = 5;       // times a byte is written before its run's length
constexpr unsigned kLongest = 255;  // the longest run one length byte holds

// Example: a run of 7 'x' gives xxxxx then the byte 7, and a run of 3 gives xxx alone. A run of 0
// writes nothing, which is how the encoder's empty starting run vanishes.
inline uint8_t* EmitRun(uint8_t* at, uint8_t byte, unsigned run) {
    const unsigned written = run < kLead ? run : kLead;
    std::memset(at, byte, written);
    at += written;
    if (run >= kLead)
        *at++ = static_cast<uint8_t>(run);
    return at;
}

constexpr size_t kPiece = 64 * 1024;

}  // namespace

void RunLengthEncoder::Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    // This leaves room for one length byte per five input bytes, plus a margin for the run carried
    // in from the last call. The vector is cut back to what was written.
    out.resize(start + bytes.size() + bytes.size() / 5 + 12);
    uint8_t* at = out.data() + start;
    uint8_t last = last_;
    unsigned run = run_;
    for (const uint8_t byte : bytes) {
        // Runs stop at 255 so their length fits one byte. A longer run goes on as a fresh run of
        // the same byte: 300 bytes become a run of 255 and then a run of 45.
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
    // A write failure leaves problem_ untouched, so callers tell it from damaged input by an empty
    // problem(). The held bytes are dropped either way.
    const bool written = held_ == 0 || out.Write({buffer_.data(), held_});
    held_ = 0;
    return written;
}

bool RunLengthDecoder::Decode(std::span<const uint8_t> coded, ByteWriter& out) {
    // Input in steps small enough that what a step gives always fits after a flush: at most
    // one length byte in six adds 250 bytes.
    constexpr size_t kStep = 1024;
    // This comes to 1024 + 171 × 250 = 43774 bytes. A flush happens once held_ passes kPiece, so
    // one more step never overruns the buffer.
    constexpr size_t kMostFromStep = kStep + (kStep / 6 + 1) * (kLongest - kLead);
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
        for (const uint8_t byte : step) {
            if (lengthDue) {
                if (byte < kLead) {
                    problem_ = "a run's length " + std::to_string(byte) + " is below " +
                               std::to_string(kLead);
                    return false;
                }
                std::memset(at, last, byte - kLead);
                at += byte - kLead;
                lengthDue = false;
                // Resetting run makes the next byte start a new run even if it equals last, as the
                // encoder does after a run of 255.
                run = 0;
                continue;
            }
            *at++ = byte;
            // Without branches: whether a byte repeats the one before follows the data.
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
    // Input that ends right after five equal bytes is damaged, because the encoder writes a length
    // byte after any such five.
    if (lengthDue_) {
        problem_ = "the stream ends where a run's length is due";
        return false;
    }
    return Flush(out);
}

}  // namespace varnhold::sharing
