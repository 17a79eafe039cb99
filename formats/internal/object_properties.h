#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The start of an exported object's data: the state frame of an object flagged as having one,
// then its tagged properties up to the name "None". Each tag is a name, an info byte (type in
// bits 0-3, a size code in bits 4-6, and in bit 7 the array flag, a bool's value for a bool),
// a struct's name for a struct, the size when the code does not give it, and an array index
// of 1, 2 or 4 bytes when flagged. Values are kept when small; larger ones are skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/internal/package_tables.h"

namespace varnhold::formats {

enum class PropertyType : uint8_t {
    Byte = 1,
    Int = 2,
    Bool = 3,
    Float = 4,
    Object = 5,
    Name = 6,
    FixedString = 7,  // the first engine's string of a fixed size
    Class = 8,
    Array = 9,
    Struct = 10,
    Str = 13,  // a string with its length
};

struct TaggedProperty {
    std::string_view name;
    uint8_t type = 0;
    uint32_t size = 0;
    int32_t arrayIndex = 0;
    bool boolValue = false;
    std::string_view structName;
    std::optional<std::string> value;  // the value's bytes, when at most kKeptPropertyValue
};

// The largest value kept; the facts read are all far smaller.
inline constexpr uint32_t kKeptPropertyValue = 64 * 1024;

// The object's flag for a state frame before its properties.
inline constexpr uint32_t kObjectHasStack = 0x02000000;

// Reads from the start of an object's data (the cursor ending at the object's end): its state
// frame when `flags` has kObjectHasStack, then its properties; leaves the cursor after "None".
std::vector<TaggedProperty> ReadObjectProperties(PackageCursor& cursor, const NameTable& names,
                                                 uint32_t flags);

// The first property of that name (in any letter case) at array index 0, or null.
const TaggedProperty* FindProperty(const std::vector<TaggedProperty>& properties,
                                   std::string_view name);

// A property's value as that kind, or nullopt when it is of another type or size. A value
// that is of the kind but malformed stops the reading as damaged.
std::optional<int32_t> IntValue(const TaggedProperty* property);
std::optional<uint8_t> ByteValue(const TaggedProperty* property);
// An object or class reference, not yet checked against the tables.
std::optional<int32_t> ReferenceValue(const TaggedProperty* property);
// A string (either kind) as UTF-8: 8-bit text as the names are decoded, UTF-16 where the later
// games store it so (a negative length).
std::optional<std::string> StringValue(const TaggedProperty* property, uint16_t version);
// The first object an array of structs names, when its first field is an object reference.
std::optional<int32_t> FirstArrayReference(const TaggedProperty* property);

}  // namespace varnhold::formats
