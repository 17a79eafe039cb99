/*
 * Reads the tagged properties at the start of an exported object's data and turns chosen ones into
 * typed values. ReadObjectProperties passes over the state frame when the flags ask for it, then
 * reads tags until the name "None", keeping each value's bytes when small enough. FindProperty
 * picks one tag by name, and the value functions decode its kept bytes: ints and bytes
 * little-endian, references and array counts as compact indexes, strings as 8-bit or UTF-16 text.
 * A value of the right kind but malformed is reported through StopDamaged; one of another type or
 * size just gives nullopt.
 */
#include "formats/internal/object_properties.h"

#include <cstring>

#include "formats/internal/compact_index.h"
#include "formats/internal/little_endian.h"
#include "platform/text/text_case.h"
#include "platform/text/utf8.h"
#include "platform/text/windows_1252.h"

namespace varnhold::formats {

namespace {

// Below this version a Str value is its bare text with no length before it; from
// kFirstLaterVersion on, a negative length is allowed and marks UTF-16 text.
constexpr uint16_t kFirstVersionWithStringLength = 64;
constexpr uint16_t kFirstLaterVersion = 100;

// The sizes the codes 0-4 stand for; 5, 6 and 7 are followed by a 1-, 2- or 4-byte size.
constexpr uint32_t kCodedSizes[] = {1, 2, 4, 12, 16};

// The first byte's top bits choose the size: 0 gives one byte (0-127), 10 gives two bytes holding
// 14 bits, high first, and 11 gives four bytes holding 30 bits. Example: 0x81 0x05 gives (0x01 <<
// 8) | 0x05 = 261.
int32_t ArrayIndex(PackageCursor& cursor) {
    const uint8_t first = cursor.Byte();
    if ((first & 0x80) == 0)
        return first;
    if ((first & 0xC0) == 0x80)
        return (first & 0x7F) << 8 | cursor.Byte();
    int32_t index = first & 0x3F;
    for (int i = 0; i < 3; ++i)
        index = index << 8 | cursor.Byte();
    return index;
}

// A compact index at the start of `bytes`; `used` is how many bytes it took.
std::optional<int32_t> CompactAt(std::string_view bytes, size_t& used) {
    CompactIndexDecoder decoder;
    used = 0;
    bool more = true;
    // Take says whether another byte follows; if the bytes run out first, the result is nullopt.
    // So is a value outside ±INT32_MAX, which also rules out INT32_MIN.
    while (more) {
        if (used >= bytes.size())
            return std::nullopt;
        more = decoder.Take(static_cast<uint8_t>(bytes[used++]));
    }
    const int64_t value = decoder.value();
    if (value > INT32_MAX || value < -INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The text stops at the first NUL byte, or runs to the end when there is none.
std::string NarrowText(std::string_view bytes) {
    return DecodeUtf8OrWindows1252(bytes.substr(0, bytes.find('\0')));
}

// Reads little-endian UTF-16 units up to a 0 unit or the end; an odd last byte is dropped.
std::string WideText(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = GetUint16Le(reinterpret_cast<const uint8_t*>(bytes.data() + i));
        if (unit == 0)
            break;
        // A high surrogate joins a following low one; i + 3 < size ensures that unit is whole.
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low =
                GetUint16Le(reinterpret_cast<const uint8_t*>(bytes.data() + i + 2));
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000)
            unit = 0xFFFD;  // half of a pair alone
        AppendUtf8(out, unit);
    }
    return out;
}

}  // namespace

std::vector<TaggedProperty> ReadObjectProperties(PackageCursor& cursor, const NameTable& names,
                                                 uint32_t flags) {
    // These fields are read only to pass over them; the code offset is present only when the node
    // is nonzero.
    if (flags & kObjectHasStack) {
        // The state frame: its node and state node, the probe mask, the latent action, and the
        // code offset when it is in a state.
        const int32_t node = cursor.Compact();
        cursor.Compact();
        cursor.U64();
        cursor.U32();
        if (node != 0)
            cursor.Compact();
    }
    std::vector<TaggedProperty> properties;
    for (;;) {
        const std::string_view name = names.At(cursor.Compact(), "object's properties");
        // The name is compared without regard to case, so "none" ends the list too.
        if (EqualsAsciiNoCase(name, "None"))
            return properties;
        TaggedProperty property;
        property.name = name;
        const uint8_t info = cursor.Byte();
        property.type = info & 0x0F;
        const uint8_t sizeCode = (info >> 4) & 0x07;
        const bool arrayFlag = (info & 0x80) != 0;
        if (property.type == static_cast<uint8_t>(PropertyType::Struct))
            property.structName = names.At(cursor.Compact(), "object's properties");
        // Codes 0-4 index kCodedSizes; codes 5-7 read a size of one, two or four bytes after any
        // struct name.
        if (sizeCode < 5)
            property.size = kCodedSizes[sizeCode];
        else if (sizeCode == 5)
            property.size = cursor.Byte();
        else if (sizeCode == 6)
            property.size = cursor.U16();
        else
            property.size = cursor.U32();
        // For a bool the flag bit is its value, and no array index is read; a size given
        // explicitly by codes 5-7 is still skipped below.
        if (property.type == static_cast<uint8_t>(PropertyType::Bool)) {
            property.boolValue = arrayFlag;
            // A bool's value is its flag; the game writes no bytes for it, whatever its code.
            if (sizeCode < 5)
                property.size = 0;
        } else if (arrayFlag) {
            property.arrayIndex = ArrayIndex(cursor);
        }
        // The size is checked against what is left in the object before any bytes are taken.
        if (property.size > cursor.Left()) {
            StopDamaged("property " + std::string(name) + " reaches past the end of its object");
        }
        // Over 64 KiB the value stays nullopt, so every value function returns nullopt for it.
        if (property.size <= kKeptPropertyValue)
            property.value = cursor.Bytes(property.size);
        else
            cursor.Skip(property.size);
        properties.push_back(std::move(property));
    }
}

const TaggedProperty* FindProperty(const std::vector<TaggedProperty>& properties,
                                   std::string_view name) {
    for (const TaggedProperty& property : properties) {
        // Only array index 0 matches, so later elements of a static array are never found; the
        // first match wins.
        if (property.arrayIndex == 0 && EqualsAsciiNoCase(property.name, name))
            return &property;
    }
    return nullptr;
}

std::optional<int32_t> IntValue(const TaggedProperty* property) {
    // The kept value must be exactly 4 bytes; any other size gives nullopt rather than damage.
    if (property == nullptr || property->type != static_cast<uint8_t>(PropertyType::Int) ||
        !property->value || property->value->size() != 4)
        return std::nullopt;
    return GetInt32Le(reinterpret_cast<const uint8_t*>(property->value->data()));
}

std::optional<uint8_t> ByteValue(const TaggedProperty* property) {
    if (property == nullptr || property->type != static_cast<uint8_t>(PropertyType::Byte) ||
        !property->value || property->value->size() != 1)
        return std::nullopt;
    return static_cast<uint8_t>((*property->value)[0]);
}

std::optional<int32_t> ReferenceValue(const TaggedProperty* property) {
    if (property == nullptr || !property->value ||
        (property->type != static_cast<uint8_t>(PropertyType::Object) &&
         property->type != static_cast<uint8_t>(PropertyType::Class)))
        return std::nullopt;
    size_t used = 0;
    const std::optional<int32_t> reference = CompactAt(*property->value, used);
    // The compact index must fill the whole value; bytes left after it count as malformed.
    if (!reference || used != property->value->size())
        StopDamaged("object reference " + std::string(property->name) + " malformed");
    return reference;
}

std::optional<std::string> StringValue(const TaggedProperty* property, uint16_t version) {
    if (property == nullptr || !property->value)
        return std::nullopt;
    const std::string_view value = *property->value;
    if (property->type == static_cast<uint8_t>(PropertyType::FixedString))
        return NarrowText(value);
    if (property->type != static_cast<uint8_t>(PropertyType::Str))
        return std::nullopt;
    if (version < kFirstVersionWithStringLength)
        return NarrowText(value);
    size_t used = 0;
    const std::optional<int32_t> length = CompactAt(value, used);
    const std::string where = "string " + std::string(property->name);
    if (!length)
        StopDamaged(where + " malformed");
    const std::string_view text = value.substr(used);
    // A non-negative length counts bytes of 8-bit text and may be shorter than what follows it.
    if (*length >= 0) {
        if (static_cast<uint64_t>(*length) > text.size())
            StopDamaged(where + " longer than its property");
        return NarrowText(text.substr(0, static_cast<size_t>(*length)));
    }
    if (version < kFirstLaterVersion)
        StopDamaged(where + " has a negative length");
    // A negative length counts UTF-16 units, so -3 takes 6 bytes; the negation is done in 64 bits
    // so that doubling cannot overflow.
    if (static_cast<uint64_t>(-static_cast<int64_t>(*length)) * 2 > text.size())
        StopDamaged(where + " longer than its property");
    return WideText(text.substr(0, static_cast<size_t>(-static_cast<int64_t>(*length)) * 2));
}

std::optional<int32_t> FirstArrayReference(const TaggedProperty* property) {
    if (property == nullptr || property->type != static_cast<uint8_t>(PropertyType::Array) ||
        !property->value)
        return std::nullopt;
    size_t used = 0;
    const std::optional<int32_t> count = CompactAt(*property->value, used);
    // The count must be a non-negative compact index; 0 means an empty array and gives nullopt.
    if (!count || *count < 0)
        StopDamaged("array " + std::string(property->name) + " malformed");
    if (*count == 0)
        return std::nullopt;
    size_t more = 0;
    // Only the first element's leading compact index is read, from just after the count; the rest
    // of the value is not examined.
    const std::optional<int32_t> first =
        CompactAt(std::string_view(*property->value).substr(used), more);
    if (!first)
        StopDamaged("array " + std::string(property->name) + " malformed");
    return first;
}

}  // namespace varnhold::formats
