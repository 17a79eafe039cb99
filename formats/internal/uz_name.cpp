/*
 * Converts a file name between UTF-8 and the engine's stored string form that a .uz holds.
 * StoredNameBytes stores one byte a character when every character is ASCII and UTF-16 otherwise,
 * after a signed compact-index length. ReadStoredName reverses this from a ByteReader: it checks
 * the length, that the bytes are present, that surrogates are paired and where the NUL falls, then
 * rebuilds the name as UTF-8. Both count the final NUL in the length and keep it within
 * kUzNameLimit.
 */
#include "formats/internal/uz_name.h"

#include <algorithm>

#include "formats/internal/compact_index.h"
#include "formats/internal/little_endian.h"
#include "platform/text/utf8.h"

namespace varnhold::formats {

std::optional<std::vector<uint8_t>> StoredNameBytes(std::string_view utf8) {
    const std::optional<std::u32string> codes = DecodeUtf8(utf8);
    // A NUL inside the name would end it early once stored, so it is refused along with invalid
    // UTF-8.
    if (!codes || codes->find(U'\0') != std::u32string::npos)
        return std::nullopt;
    const bool ascii =
        std::all_of(codes->begin(), codes->end(), [](char32_t c) { return c < 0x80; });
    std::vector<uint8_t> bytes;
    if (ascii) {
        // The count includes the NUL, so a name of 1023 ASCII characters is stored as 1024 and
        // fits, while 1024 characters do not.
        if (codes->size() + 1 > kUzNameLimit)
            return std::nullopt;
        AppendCompactIndex(static_cast<int32_t>(codes->size() + 1), bytes);
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        bytes.push_back(0);
        return bytes;
    }
    std::vector<char16_t> units;
    for (const char32_t code : *codes) {
        if (code < 0x10000) {
            units.push_back(static_cast<char16_t>(code));
        } else {
            // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
            // which gives 0xD83D from its top ten bits and 0xDE00 from its low ten.
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    units.push_back(0);
    if (units.size() > kUzNameLimit)
        return std::nullopt;
    // The negative count marks two bytes a character and counts UTF-16 units with the NUL, not
    // code points, so "é" is stored as -2 and then E9 00 00 00.
    AppendCompactIndex(-static_cast<int32_t>(units.size()), bytes);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

namespace {

StoredNameReading Fault(StoredNameReading reading, CodecFault fault, std::string problem) {
    reading.fault = fault;
    reading.problem = std::move(problem);
    return reading;
}

}  // namespace

StoredNameReading ReadStoredName(ByteReader& reader) {
    StoredNameReading reading;
    const CompactIndexReading length = ReadCompactIndex(reader);
    reading.bytesRead = length.length;
    if (length.outcome == CompactIndexReading::Outcome::ReadFailed)
        return Fault(reading, CodecFault::ReadFailed, "the .uz file could not be read");
    if (length.outcome == CompactIndexReading::Outcome::CutShort)
        return Fault(reading, CodecFault::Damaged, "the file ends within the stored name's length");
    // The sign only chooses the width, so -5 and 5 both mean five characters with the NUL
    // included.
    const int64_t characters = length.value < 0 ? -length.value : length.value;
    if (characters < 1 || characters > int64_t{kUzNameLimit}) {
        return Fault(reading, CodecFault::Damaged,
                     "the stored name's length " + std::to_string(length.value) +
                         " is outside 1.." + std::to_string(kUzNameLimit) + " (either sign)");
    }
    reading.wide = length.value < 0;
    std::vector<uint8_t> bytes(size_t(characters) * (reading.wide ? 2 : 1));
    const std::optional<size_t> got = reader.Read(bytes);
    if (!got)
        return Fault(reading, CodecFault::ReadFailed, "the .uz file could not be read");
    reading.bytesRead += *got;
    if (*got < bytes.size())
        return Fault(reading, CodecFault::Damaged, "the file ends within the stored name");

    std::u32string codes;
    if (!reading.wide) {
        codes.assign(bytes.begin(), bytes.end());
    } else {
        for (size_t at = 0; at < bytes.size(); at += 2) {
            const char32_t unit = GetUint16Le(&bytes[at]);
            // A high surrogate is paired only when another unit follows it: D83D then DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and both units are consumed.
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 < bytes.size()) {
                const char32_t low = GetUint16Le(&bytes[at + 2]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    at += 2;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF)
                return Fault(reading, CodecFault::Damaged,
                             "the stored name holds half a UTF-16 pair");
            codes.push_back(unit);
        }
    }
    // codes is never empty here, because the length was at least 1 and each unit or pair adds
    // exactly one code point.
    if (codes.back() != 0)
        return Fault(reading, CodecFault::Damaged, "the stored name does not end with a NUL");
    codes.pop_back();
    if (codes.find(U'\0') != std::u32string::npos)
        return Fault(reading, CodecFault::Damaged, "the stored name holds a NUL before its end");
    for (const char32_t code : codes)
        AppendUtf8(reading.name, code);
    return reading;
}

}  // namespace varnhold::formats
