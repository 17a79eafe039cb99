#pragma once

// What a codec call ends with. Every codec here reports the same way: either the whole
// stream was done, or the first fault met, with a short reason a person can read; a codec
// never throws for bad input (only std::bad_alloc when memory runs out, and
// std::invalid_argument for an option out of its range: a caller's mistake).

#include <cstdint>
#include <string>

namespace varnhold::formats {

enum class CodecFault {
    None,
    ReadFailed,       // the ByteReader failed
    WriteFailed,      // the ByteWriter (or a spill store) refused or failed
    Damaged,          // the input is not a sound file of the format; `problem` says where and why
    TooLarge,         // the input passes what the format can hold (its sizes are 32-bit)
    LargerThanInput,  // a .uz would be larger than its original: nothing was written
    NotAFileName,     // the name to store is not a portable file name
};

struct CodecResult {
    CodecFault fault = CodecFault::None;
    std::string problem;        // "" when fault is None
    uint64_t bytesRead = 0;     // taken from the ByteReader
    uint64_t bytesWritten = 0;  // handed to the ByteWriter
    bool ok() const { return fault == CodecFault::None; }
};

}  // namespace varnhold::formats
