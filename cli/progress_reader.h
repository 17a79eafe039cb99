#pragma once

// The bytes a packer or unpacker reads, told to the progress line as they go.

#include <cstdint>
#include <optional>
#include <span>

#include "formats/byte_stream.h"
#include "platform/files/file_copy.h"

namespace varnhold {

// Reads through `inner` and tells `progress` how much of `total` bytes has been read so far;
// the inner reader keeps whatever it knows of a failure.
class ProgressReader final : public formats::ByteReader {
public:
    ProgressReader(formats::ByteReader& inner, uint64_t total, CopyProgress progress)
        : inner_(inner), total_(total), progress_(std::move(progress)) {
        progress_(0, total_);
    }
    std::optional<size_t> Read(std::span<uint8_t> out) override {
        const std::optional<size_t> got = inner_.Read(out);
        if (got) {
            read_ += *got;
            progress_(read_, total_);
        }
        return got;
    }

private:
    formats::ByteReader& inner_;
    uint64_t total_;
    CopyProgress progress_;
    uint64_t read_ = 0;
};

}  // namespace varnhold
