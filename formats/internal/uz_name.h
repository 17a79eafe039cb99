#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The original file's name a .uz stores after its tag, as the engine stores a string: a
// compact index (compact_index.h) of the length in characters, the final NUL counted,
// positive for one byte a character and negative for two, then the characters, NUL last.
// One-byte characters are ISO 8859-1 (the character's number is the byte); two-byte ones are
// UTF-16, little-endian. Names are handed in and out as UTF-8.
//
// Writing stores a name of ASCII characters only one byte a character (the form every reader
// takes) and any other as UTF-16. Reading takes both forms and refuses: a length of 0 or
// beyond kUzNameLimit, a stored name the file ends within, a missing final NUL, a NUL before
// it, and UTF-16 with an unpaired surrogate. Whether the name is a portable file name is the
// caller's check (portable_file_name.h): a file may store any name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/codec_result.h"

namespace varnhold::formats {

// Characters in a stored name at most, the final NUL counted.
inline constexpr size_t kUzNameLimit = 1024;

// The stored form of `utf8`; nullopt when it is not valid UTF-8, holds a NUL or is too long.
std::optional<std::vector<uint8_t>> StoredNameBytes(std::string_view utf8);

struct StoredNameReading {
    CodecFault fault = CodecFault::None;  // None, ReadFailed or Damaged
    std::string problem;
    std::string name;   // UTF-8
    bool wide = false;  // stored as UTF-16
    uint64_t bytesRead = 0;
};

// Reads a stored name from the reader, taking nothing after it.
StoredNameReading ReadStoredName(ByteReader& reader);

}  // namespace varnhold::formats
