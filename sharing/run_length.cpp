#include "sharing/run_length.h"

#include <cstring>

namespace varnhold::sharing {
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
    if (buffer_.empty())
        buffer_.resize(kPiece);
    for (const uint8_t byte : coded) {
        // Room for the longest a byte can give.
        if (held_ + kLongest > buffer_.size() && !Flush(out))
            return false;
        if (lengthDue_) {
            if (byte < kLead) {
                problem_ =
                    "a run's length " + std::to_string(byte) + " is below " + std::to_string(kLead);
                return false;
            }
            std::memset(buffer_.data() + held_, last_, byte - kLead);
            held_ += byte - kLead;
            lengthDue_ = false;
            run_ = 0;
            continue;
        }
        buffer_[held_++] = byte;
        if (byte != last_) {
            last_ = byte;
            run_ = 1;
        } else if (++run_ == kLead) {
            lengthDue_ = true;
        }
    }
    return true;
}

bool RunLengthDecoder::Finish(ByteWriter& out) {
    if (lengthDue_) {
        problem_ = "the stream ends where a run's length is due";
        return false;
    }
    return Flush(out);
}

}  // namespace varnhold::sharing
