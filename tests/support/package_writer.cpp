/*
 * Builds binary package files for tests from a TestPackage description. The helpers near the end
 * turn textures and maps into exports with tagged properties. WritePackage gathers every name and
 * import first, so each index is fixed before any bytes are written, and then lays out the header,
 * name table, import table, each export's data and the export table. The header's counts and
 * offsets are written as zeros and patched at the end with PutI32. WrittenPackage records where
 * each part landed, so tests can find and alter those bytes.
 */
#include "tests/support/package_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace varnhold::test {

namespace {

// Little-endian: 0x1234 appends 0x34 and then 0x12.
void AddU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Lowest byte first: 0x01020304 appends 04 03 02 01.
void AddU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each part is written in order, each one little-endian.
void AddGuid(std::string& out, const Guid& guid) {
    for (const uint32_t part : guid)
        AddU32(out, part);
}

// The names in table order, each once.
class Names {
public:
    // Binds to the caller's table, which must outlive this object and grow only through it;
    // otherwise the positions stored in index_ drift from the table.
    explicit Names(std::vector<std::string>& table) : table_(table) {}
    size_t operator()(const std::string& name) {
        // try_emplace stores table_.size() only for a new name: with the table [None, Core],
        // asking for Package gives 2 and appends it, and asking for Core again gives 1.
        const auto [it, added] = index_.try_emplace(name, table_.size());
        if (added)
            table_.push_back(name);
        return it->second;
    }

private:
    std::vector<std::string>& table_;
    std::unordered_map<std::string, size_t> index_;
};

// Export flag bit ORed in for objects that have a state frame.
constexpr uint32_t kHasStack = 0x02000000;
// From this version on, ANSI texts carry a compact length before their bytes.
constexpr uint16_t kFirstVersionWithLength = 64;
// From this version on, texts may be UTF-16, maps use the split player counts and a
// DefaultGameType text, and the screenshot routes other than Texture apply.
constexpr uint16_t kFirstLaterVersion = 100;

std::string U32Bytes(uint32_t v) {
    std::string out;
    AddU32(out, v);
    return out;
}

// UTF-8 to code points; a malformed byte stands for itself.
std::vector<uint32_t> CodePoints(std::string_view text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the number of continuation bytes: 0xC3 gives 1, 0xE2 gives
        // 2, and 0xF0 and above give 3.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // A sequence that would run past the end is read as its lead byte alone: in "a\xC3", i + 1
        // equals the size, so extra drops to 0.
        if (i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
            extra = 0;
        // The mask keeps the lead byte's payload bits: for é (C3 A9), 0x3F >> 1 = 0x1F, and (0x03
        // << 6) | 0x29 = 0xE9.
        uint32_t point = extra == 0 ? c : c & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += 1 + static_cast<size_t>(extra);
    }
    return points;
}

// The array index after a tag: 1, 2 or 4 bytes, the first's top bits saying which.
std::string ArrayIndexBytes(int32_t index) {
    // A negative index is taken as its unsigned bits, so it always lands in the four-byte form.
    const auto v = static_cast<uint32_t>(index);
    std::string out;
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x4000) {
        // Two-byte form: 0x80 marks it and bits 8 to 13 go into the first byte, so 300 (0x12C)
        // becomes 81 2C.
        out.push_back(static_cast<char>(0x80 | (v >> 8)));
        out.push_back(static_cast<char>(v & 0xFF));
    } else {
        // Four-byte form: 0xC0 marks it and bits 24 to 29 come first, then the rest high to low,
        // so 0x12345 becomes C0 01 23 45.
        out.push_back(static_cast<char>(0xC0 | ((v >> 24) & 0x3F)));
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

// One import row: name-table indices of the class's package, the class and the object, plus outer,
// a signed reference where 0 is none and -(i + 1) is import i.
struct Import {
    size_t classPackage, className;
    int32_t outer;
    size_t objectName;
};

// Writes objects' data once the names and imports are known.
class ObjectWriter {
public:
    // Keeps references to data owned by WritePackage's frame, so an ObjectWriter must not outlive
    // that call.
    ObjectWriter(const TestPackage& package, Names& indexOf, const std::vector<Import>& imports,
                 const std::vector<std::string>& names)
        : package_(package), indexOf_(indexOf), imports_(imports), names_(names) {}

    // A reference given outright wins; otherwise the property's text names the object to resolve.
    int32_t Reference(const TestProperty& property) const {
        if (property.reference)
            return *property.reference;
        return Reference(property.text);
    }

    // Exports count up from +1 and imports down from -1, with 0 for none. Exports are searched
    // first, so with exports [A, B] and imports [Core, A], A gives 1 and Core gives -1; an unknown
    // name gives 0.
    int32_t Reference(const std::string& object) const {
        if (object.empty())
            return 0;
        for (size_t i = 0; i < package_.exports.size(); ++i) {
            if (package_.exports[i].name == object)
                return static_cast<int32_t>(i + 1);
        }
        for (size_t i = 0; i < imports_.size(); ++i) {
            if (names_[imports_[i].objectName] == object)
                return -static_cast<int32_t>(i + 1);
        }
        return 0;
    }

    // A class is always one of the imports here.
    int32_t ClassReference(const std::string& className) const {
        // Matches an import whose class is Class and whose object name is className; with no match
        // the result 0 is written as no class.
        for (size_t i = 0; i < imports_.size(); ++i) {
            if (names_[imports_[i].className] == "Class" &&
                names_[imports_[i].objectName] == className)
                return -static_cast<int32_t>(i + 1);
        }
        return 0;
    }

    std::string Text(const std::string& text) const {
        const std::vector<uint32_t> points = CodePoints(text);
        // UTF-16 is used only when the version allows it and some code point is outside ASCII;
        // otherwise each point becomes one byte.
        const bool wide =
            package_.version >= kFirstLaterVersion &&
            std::any_of(points.begin(), points.end(), [](uint32_t p) { return p >= 0x80; });
        std::string out;
        if (wide) {
            std::string units;
            for (uint32_t p : points) {
                // Points above 0xFFFF become a surrogate pair: U+1F600 gives 0xD83D and then
                // 0xDE00.
                if (p >= 0x10000) {
                    p -= 0x10000;
                    AddU16(units, static_cast<uint16_t>(0xD800 + (p >> 10)));
                    p = 0xDC00 + (p & 0x3FF);
                }
                AddU16(units, static_cast<uint16_t>(p));
            }
            AddU16(units, 0);
            // A wide text's length is the negative count of 16-bit units, terminator included, so
            // é is written with -2.
            out += CompactIndex(-static_cast<int64_t>(units.size() / 2));
            return out + units;
        }
        std::string bytes;
        for (const uint32_t p : points)
            bytes.push_back(static_cast<char>(p < 0x100 ? p : '?'));
        bytes.push_back('\0');
        // Before version 64 the text has only its terminating null; from 64 on, "ab" becomes 03 61
        // 62 00.
        if (package_.version >= kFirstVersionWithLength)
            out += CompactIndex(static_cast<int64_t>(bytes.size()));
        return out + bytes;
    }

    std::string Value(const TestProperty& property) const {
        // Picks the value bytes by tag type: 5 and 8 write a compact object reference, 6 a name
        // index (adding the name if new), 7 the text with a null, 13 an encoded text, 9 the raw
        // array bytes, and any other type the given value bytes.
        switch (property.type) {
            case 5:
            case 8:
                return CompactIndex(Reference(property));
            case 6:
                return CompactIndex(static_cast<int64_t>(indexOf_(property.text)));
            case 7:
                return property.text + std::string(1, '\0');
            case 13:
                return Text(property.text);
            case 9:
                return property.arrayBytes;
            default:
                return property.value;
        }
    }

    std::string Properties(const std::vector<TestProperty>& properties) const {
        std::string out;
        for (const TestProperty& property : properties) {
            // Type 3 keeps its value in the info byte's top bit, so it writes no value bytes and
            // always gets size code 0.
            const std::string value = property.type == 3 ? "" : Value(property);
            // A declaredSize goes into the tag while the measured bytes are still written, so the
            // tag can claim a size other than what follows.
            const uint32_t size =
                property.declaredSize.value_or(static_cast<uint32_t>(value.size()));
            out += CompactIndex(static_cast<int64_t>(indexOf_(property.name)));
            // Sizes 1, 2, 4, 12 and 16 get codes 0 to 4 with no extra bytes; any other size gets
            // code 5, 6 or 7 followed by the size in 1, 2 or 4 bytes, so a 300-byte value gives
            // code 6 and the bytes 2C 01.
            uint8_t sizeCode = 7;
            std::string sizeBytes;
            if (property.type == 3 || size == 1)
                sizeCode = 0;
            else if (size == 2)
                sizeCode = 1;
            else if (size == 4)
                sizeCode = 2;
            else if (size == 12)
                sizeCode = 3;
            else if (size == 16)
                sizeCode = 4;
            else if (size <= 0xFF)
                sizeCode = 5, sizeBytes.push_back(static_cast<char>(size));
            else if (size <= 0xFFFF)
                sizeCode = 6, AddU16(sizeBytes, static_cast<uint16_t>(size));
            else
                AddU32(sizeBytes, size);
            const bool arrayBit =
                property.type == 3 ? property.boolValue : property.arrayIndex != 0;
            // Info byte: the type in the low four bits, the size code in bits 4 to 6 and the array
            // flag or bool value in the top bit; an int at array index 2 gives 0x02 | 0x20 | 0x80
            // = 0xA2.
            out.push_back(
                static_cast<char>(property.type | (sizeCode << 4) | (arrayBit ? 0x80 : 0)));
            // A struct property puts its struct's name index between the info byte and the size
            // bytes.
            if (property.type == 10)
                out += CompactIndex(static_cast<int64_t>(indexOf_(property.structName)));
            out += sizeBytes;
            // The array index follows the size bytes; a bool never writes one, because its top bit
            // holds the value.
            if (property.type != 3 && property.arrayIndex != 0)
                out += ArrayIndexBytes(property.arrayIndex);
            out += value;
        }
        // Every property list ends with the index of the name None.
        out += CompactIndex(static_cast<int64_t>(indexOf_("None")));
        return out;
    }

    // The object's bytes as they stand at `at` in the file, and where its parts lie.
    std::string Object(const TestExport& object, size_t at, WrittenExport& written) const {
        // Given data bytes are used as they are, so no propertiesEnd or mipDataAt is recorded for
        // that object.
        if (object.data)
            return *object.data;
        std::string out;
        if (object.hasStack) {
            // The state frame: the class as its node and state node, every probe, no latent
            // action, and no code offset (-1).
            const int32_t node = ClassReference(object.className);
            out += CompactIndex(node);
            out += CompactIndex(node);
            out.append(8, '\xFF');
            AddU32(out, 0);
            // The -1 code offset is left out when ClassReference finds no class import and returns
            // 0.
            if (node != 0)
                out += CompactIndex(-1);
        }
        out += Properties(object.properties);
        // propertiesEnd is an offset from the start of the file, because `at` is where this
        // object's data begins.
        written.propertiesEnd = at + out.size();
        // Native bytes follow the property list unchanged, such as a palette's colours.
        out += object.native;
        if (!object.mips.empty()) {
            out += CompactIndex(static_cast<int64_t>(object.mips.size()));
            for (const TestMip& mip : object.mips) {
                // From version 63 each mip starts with the file offset just past its pixel data:
                // with at = 100, 20 bytes written so far and 16 pixel bytes, that offset is 100 +
                // 20 + 4 + 1 + 16 = 141.
                const bool skip = package_.version >= 63;
                const std::string count = CompactIndex(static_cast<int64_t>(mip.data.size()));
                if (skip) {
                    const size_t end = at + out.size() + 4 + count.size() + mip.data.size();
                    AddU32(out, static_cast<uint32_t>(end));
                }
                out += count;
                written.mipDataAt.push_back(at + out.size());
                out += mip.data;
                // After the pixels come width, height and then each side's log2 as one byte, so
                // 256 gives 8.
                AddU32(out, mip.width);
                AddU32(out, mip.height);
                out.push_back(static_cast<char>(Log2(mip.width)));
                out.push_back(static_cast<char>(Log2(mip.height)));
            }
        }
        return out;
    }

    // Every name the objects use, so the name table holds them before it is written.
    void CollectNames() const {
        // None, which ends every property list, is added only when there are objects to write.
        if (!package_.exports.empty())
            indexOf_("None");
        for (const TestExport& object : package_.exports) {
            indexOf_(object.name);
            CollectNames(object.properties);
        }
    }

private:
    // Floor of log2: 0 and 1 both give 0, and 6 gives 2.
    static uint32_t Log2(uint32_t v) {
        uint32_t bits = 0;
        while (v > 1)
            v >>= 1, ++bits;
        return bits;
    }

    // Only property names, struct names and name values add names; object references use export or
    // import numbers instead.
    void CollectNames(const std::vector<TestProperty>& properties) const {
        for (const TestProperty& property : properties) {
            indexOf_(property.name);
            if (property.type == 10)
                indexOf_(property.structName);
            if (property.type == 6)
                indexOf_(property.text);
        }
    }

    const TestPackage& package_;
    Names& indexOf_;
    const std::vector<Import>& imports_;
    const std::vector<std::string>& names_;
};

}  // namespace

// The first byte holds the sign in bit 7, a more-follows flag in bit 6 and the low six bits of the
// magnitude; later bytes carry seven bits each, with bit 7 as the more-follows flag, and a fifth
// byte takes whatever remains. For 100 that gives 64 01, and -1 gives 81.
std::string CompactIndex(int64_t value) {
    std::string out;
    const bool negative = value < 0;
    uint64_t rest = static_cast<uint64_t>(negative ? -value : value);
    uint8_t first = static_cast<uint8_t>(rest & 0x3F) | (negative ? 0x80 : 0);
    rest >>= 6;
    if (rest != 0)
        first |= 0x40;
    out.push_back(static_cast<char>(first));
    for (int i = 1; i < 5 && rest != 0; ++i) {
        if (i == 4) {
            out.push_back(static_cast<char>(rest & 0xFF));
            break;
        }
        uint8_t next = static_cast<uint8_t>(rest & 0x7F);
        rest >>= 7;
        if (rest != 0)
            next |= 0x80;
        out.push_back(static_cast<char>(next));
    }
    return out;
}

// Overwrites four bytes in place, lowest byte first; at + 4 must not exceed bytes.size().
void PutI32(std::string& bytes, size_t at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 32 hex digits and the null fill the 33-byte buffer; each part prints in uppercase, zero-padded,
// in order.
std::string KeyOf(const Guid& guid) {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", guid[0], guid[1], guid[2], guid[3]);
    return text;
}

// The same seed always gives the same Guid: each part continues the running FNV-1a state over the
// seed and one 0x5A byte, so later parts depend on the earlier rounds.
Guid GuidFor(std::string_view seed) {
    Guid guid{};
    uint32_t hash = 2166136261u;  // FNV-1a, one round per part
    for (uint32_t& part : guid) {
        for (const char c : seed)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        hash = (hash ^ 0x5A) * 16777619u;
        part = hash;
    }
    return guid;
}

// Only guid and needs are set; the version and every other field keep TestPackage's defaults.
TestPackage PackageNeeding(std::string_view seed, std::vector<std::string> needs) {
    TestPackage package;
    package.guid = GuidFor(seed);
    package.needs = std::move(needs);
    return package;
}

WrittenPackage WritePackage(const TestPackage& package) {
    WrittenPackage written;
    // The name table lives in the result and indexOf fills it in order of first use, so the order
    // of the calls below fixes every name index.
    std::vector<std::string>& names = written.nameTable;
    Names indexOf(names);

    // Imports: class package, class name, outer, object name.
    std::vector<Import> imports;
    // Needs come first, as Core.Package imports in the order given, so need k is import reference
    // -(k + 1).
    for (const std::string& need : package.needs) {
        imports.push_back({indexOf("Core"), indexOf("Package"), 0, indexOf(need)});
    }
    // Extra imports follow, with outer passed through as the caller's reference.
    for (const ExtraImport& extra : package.extra) {
        imports.push_back({indexOf(extra.classPackage), indexOf(extra.className), extra.outer,
                           indexOf(extra.objectName)});
    }
    // Names the test asks for are added even when nothing uses them.
    for (const std::string& name : package.names)
        indexOf(name);
    const auto findImport = [&](const std::string& className, const std::string& object) {
        for (size_t i = 0; i < imports.size(); ++i) {
            if (names[imports[i].className] == className && names[imports[i].objectName] == object)
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    // Each export's class gets a Class import unless one already exists, placed under a Package
    // import for classPackage, which is added first when missing; an export without a class name
    // gets none.
    for (const TestExport& object : package.exports) {
        if (object.className.empty() || findImport("Class", object.className) >= 0)
            continue;
        int32_t outer = findImport("Package", object.classPackage);
        if (outer < 0) {
            // The new package import's outer reference is -(index + 1), so index 3 becomes -4.
            outer = static_cast<int32_t>(imports.size());
            imports.push_back(
                {indexOf("Core"), indexOf("Package"), 0, indexOf(object.classPackage)});
        }
        imports.push_back(
            {indexOf("Core"), indexOf("Class"), -(outer + 1), indexOf(object.className)});
    }
    const ObjectWriter objects(package, indexOf, imports, names);
    // After this call every name is known, so the name table written below is complete before any
    // object refers into it.
    objects.CollectNames();

    // From version 68 the header carries the GUID and a generations list; older versions carry a
    // heritage count and offset in their place.
    const bool withGuid = package.version >= 68;
    std::string& out = written.bytes;
    // The fixed leading tag, then the version, licensee and flags.
    AddU32(out, 0x9E2A83C1);
    AddU16(out, package.version);
    AddU16(out, package.licensee);
    AddU32(out, package.flags);
    written.nameCountAt = out.size();
    written.nameOffsetAt = out.size() + 4;
    written.exportCountAt = out.size() + 8;
    written.exportOffsetAt = out.size() + 12;
    written.importCountAt = out.size() + 16;
    written.importOffsetAt = out.size() + 20;
    out.append(24, '\0');  // the six counts and offsets, filled in below
    if (withGuid) {
        AddGuid(out, package.guid);
        written.guidCountAt = out.size();
        AddU32(out, static_cast<uint32_t>(package.generations.size()));
        // Each generation writes its export count and then its name count.
        for (const auto& [exports, nameCount] : package.generations) {
            AddU32(out, static_cast<uint32_t>(exports));
            AddU32(out, static_cast<uint32_t>(nameCount));
        }
    } else {
        // Older headers get heritage count and offset slots, zero until the heritage table is
        // written.
        written.guidCountAt = out.size();
        written.heritageOffsetAt = out.size() + 4;
        out.append(8, '\0');
    }
    written.headerEnd = out.size();

    written.nameTableAt = out.size();
    for (const std::string& name : names) {
        // From version 64 each name has a compact length that counts its null, so None writes 05
        // followed by its four letters and 00.
        if (package.version >= 64)
            out += CompactIndex(static_cast<int64_t>(name.size()) + 1);
        out += name;
        out.push_back('\0');
        AddU32(out, 0x00070010);  // the object flags the game gives its names
    }

    written.importTableAt = out.size();
    for (const Import& import : imports) {
        out += CompactIndex(static_cast<int64_t>(import.classPackage));
        out += CompactIndex(static_cast<int64_t>(import.className));
        // The outer is a plain 32-bit value, unlike the three compact indices around it.
        AddU32(out, static_cast<uint32_t>(import.outer));
        out += CompactIndex(static_cast<int64_t>(import.objectName));
    }

    if (!withGuid) {
        written.heritageTableAt = out.size();
        // heritage - 1 copies of olderGuid come first and the package's own Guid last: a heritage
        // of 3 writes olderGuid twice and then guid, and 0 writes nothing.
        for (int i = 0; i + 1 < package.heritage; ++i)
            AddGuid(out, package.olderGuid);
        if (package.heritage > 0)
            AddGuid(out, package.guid);
        // The heritage slots are patched here, because only now is the table's place known.
        PutI32(out, written.guidCountAt, package.heritage);
        PutI32(out, written.heritageOffsetAt, static_cast<int32_t>(written.heritageTableAt));
    }

    // Object data comes before the export table, so each entry can give its data's final size and
    // offset.
    for (const TestExport& object : package.exports) {
        WrittenExport& at = written.exports.emplace_back();
        at.dataAt = out.size();
        // dataAt is passed so the writer can record file offsets and compute the mip skip offsets.
        out += objects.Object(object, at.dataAt, at);
        at.dataSize = out.size() - at.dataAt;
    }
    written.exportTableAt = out.size();
    for (size_t i = 0; i < package.exports.size(); ++i) {
        const TestExport& object = package.exports[i];
        WrittenExport& at = written.exports[i];
        at.entryAt = out.size();
        // Each entry holds a class reference, no super, the outer as 32 bits, a name index, the
        // flags with the stack bit, the data size and, when it is not empty, the data offset.
        out += CompactIndex(objects.ClassReference(object.className));
        out += CompactIndex(0);  // no super
        AddU32(out, static_cast<uint32_t>(object.outer));
        out += CompactIndex(static_cast<int64_t>(indexOf(object.name)));
        AddU32(out, object.flags | (object.hasStack ? kHasStack : 0));
        out += CompactIndex(static_cast<int64_t>(at.dataSize));
        // offsetAt marks where the offset goes even when a zero size leaves it out.
        at.offsetAt = out.size();
        if (at.dataSize > 0)
            out += CompactIndex(static_cast<int64_t>(at.dataAt));
    }

    // The header slots are filled last, once every table's place and count is known.
    PutI32(out, written.nameCountAt, static_cast<int32_t>(names.size()));
    PutI32(out, written.nameOffsetAt, static_cast<int32_t>(written.nameTableAt));
    PutI32(out, written.exportCountAt, static_cast<int32_t>(package.exports.size()));
    PutI32(out, written.exportOffsetAt, static_cast<int32_t>(written.exportTableAt));
    PutI32(out, written.importCountAt, static_cast<int32_t>(imports.size()));
    PutI32(out, written.importOffsetAt, static_cast<int32_t>(written.importTableAt));
    return written;
}

}  // namespace varnhold::test

namespace varnhold::test {

namespace {

// A property whose value is bytes as given, or a text the writer encodes.
TestProperty Valued(std::string name, uint8_t type, std::string value) {
    TestProperty property;
    property.name = std::move(name);
    property.type = type;
    property.value = std::move(value);
    return property;
}

// Text properties leave value empty; the writer encodes the text when the package is written, as
// its version requires.
TestProperty Texted(std::string name, uint8_t type, std::string text) {
    TestProperty property = Valued(std::move(name), type, "");
    property.text = std::move(text);
    return property;
}

std::string FloatBytes(float value) {
    // The float's bits are copied out and written little-endian, so 1.0f gives 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32Bytes(bits);
}

uint32_t Half(uint32_t side) {
    // Halves a mip side, never below 1: 5 gives 2 and 1 gives 1.
    return std::max<uint32_t>(1, side / 2);
}

}  // namespace

TestProperty ByteProperty(std::string name, uint8_t value) {
    // Type 1 with a single value byte, so its size code comes out as 0.
    return Valued(std::move(name), 1, std::string(1, static_cast<char>(value)));
}

TestProperty IntProperty(std::string name, int32_t value, int32_t arrayIndex) {
    TestProperty property = Valued(std::move(name), 2, U32Bytes(static_cast<uint32_t>(value)));
    property.arrayIndex = arrayIndex;
    return property;
}

TestProperty BoolProperty(std::string name, bool value) {
    // No value bytes; the bool is written into the info byte's top bit.
    TestProperty property = Valued(std::move(name), 3, "");
    property.boolValue = value;
    return property;
}

TestProperty FloatProperty(std::string name, float value) {
    return Valued(std::move(name), 4, FloatBytes(value));
}

TestProperty NameProperty(std::string name, std::string value) {
    return Texted(std::move(name), 6, std::move(value));
}

TestProperty StrProperty(std::string name, std::string value) {
    return Texted(std::move(name), 13, std::move(value));
}

TestProperty FixedStringProperty(std::string name, std::string value) {
    return Texted(std::move(name), 7, std::move(value));
}

TestProperty ObjectProperty(std::string name, std::string object) {
    return Texted(std::move(name), 5, std::move(object));
}

TestProperty ClassProperty(std::string name, std::string object) {
    return Texted(std::move(name), 8, std::move(object));
}

TestProperty StructProperty(std::string name, std::string structName, std::string value) {
    TestProperty property = Valued(std::move(name), 10, std::move(value));
    property.structName = std::move(structName);
    return property;
}

TestProperty ArrayProperty(std::string name, std::string bytes) {
    TestProperty property = Valued(std::move(name), 9, "");
    property.arrayBytes = std::move(bytes);
    return property;
}

TestProperty SequenceItemsProperty(int32_t reference) {
    // A one-item list: the count 1, the compact reference, 1.0 as a float and then a zero byte.
    std::string bytes = CompactIndex(1) + CompactIndex(reference) + FloatBytes(1.0f);
    bytes.push_back('\0');  // shown, not faded to
    return ArrayProperty("SequenceItems", std::move(bytes));
}

size_t TestMipBytes(uint8_t format, uint32_t width, uint32_t height) {
    const size_t pixels = static_cast<size_t>(width) * height;
    // Block formats count 4x4 blocks, rounded up and at least one each way: 5x3 gives 2 by 1, 2
    // blocks, so DXT1 needs 16 bytes.
    const size_t blocks = static_cast<size_t>(std::max<uint32_t>(1, (width + 3) / 4)) *
                          std::max<uint32_t>(1, (height + 3) / 4);
    switch (format) {
        case 0:  // P8
        case 9:  // L8
            return pixels;
        case 2:   // RGB16
        case 10:  // G16
            return pixels * 2;
        case 4:  // RGB8
            return pixels * 3;
        case 1:  // RGBA7
        case 5:  // RGBA8
            return pixels * 4;
        case 3:  // DXT1
            return blocks * 8;
        case 7:  // DXT3
        case 8:  // DXT5
            return blocks * 16;
        default:
            // A format not listed gets no pixel bytes.
            return 0;
    }
}

std::string TestPixels(size_t size, uint8_t seed) {
    std::string pixels(size, '\0');
    // Pixel i is (7i + seed) mod 256, so data made with seeds 0 and 1 differs at every byte.
    for (size_t i = 0; i < size; ++i)
        pixels[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return pixels;
}

std::vector<std::array<uint8_t, 4>> TestPalette() {
    std::vector<std::array<uint8_t, 4>> palette(256);
    for (size_t i = 0; i < palette.size(); ++i) {
        const auto v = static_cast<uint8_t>(i);
        // Entry i is (i, 255 - i, i / 2, 255), so entry 10 is (10, 245, 5, 255).
        palette[i] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2), 255};
    }
    return palette;
}

std::vector<TestExport> TextureExports(const TestTexture& texture) {
    std::vector<TestExport> exports;
    TestExport picture;
    picture.className = "Texture";
    picture.name = texture.name;
    picture.flags = 0x000F0004;
    // Format 0, the palettised P8 case in TestMipBytes, is never written as a property; any other
    // format gets a Format byte.
    if (texture.format != 0)
        picture.properties.push_back(ByteProperty("Format", texture.format));
    // A palettised texture gets a Palette export named NAME + "Pal", pushed before the texture,
    // whose native bytes are a compact colour count followed by four bytes per colour; the texture
    // names it through its Palette property.
    if (texture.format == 0) {
        TestExport palette;
        palette.className = "Palette";
        palette.name = texture.name + "Pal";
        const std::vector<std::array<uint8_t, 4>> colours = texture.palette.value_or(TestPalette());
        palette.native = CompactIndex(static_cast<int64_t>(colours.size()));
        for (const auto& colour : colours)
            palette.native.append(reinterpret_cast<const char*>(colour.data()), colour.size());
        exports.push_back(palette);
        picture.properties.push_back(ObjectProperty("Palette", palette.name));
    }
    if (texture.masked)
        picture.properties.push_back(BoolProperty("bMasked", true));
    picture.properties.push_back(IntProperty("USize", static_cast<int32_t>(texture.width)));
    picture.properties.push_back(IntProperty("VSize", static_cast<int32_t>(texture.height)));
    picture.properties.push_back(
        StructProperty("MipZero", "Color", std::string("\x10\x20\x30\xFF", 4)));
    // The first mip uses the given pixels or generated ones of the format's size; each smaller mip
    // halves both sides and uses seed 1.
    uint32_t width = texture.width, height = texture.height;
    picture.mips.push_back(
        {width, height,
         texture.pixels.value_or(TestPixels(TestMipBytes(texture.format, width, height)))});
    for (int i = 0; i < texture.smallerMips; ++i) {
        width = Half(width);
        height = Half(height);
        picture.mips.push_back(
            {width, height, TestPixels(TestMipBytes(texture.format, width, height), 1)});
    }
    exports.push_back(picture);
    return exports;
}

TestPackage MapPackage(const TestMap& map) {
    // The seed joins "map", the title and the author, so maps that share both get the same Guid.
    TestPackage package =
        PackageNeeding("map" + map.title.value_or("") + map.author.value_or(""), {});
    package.version = map.version;
    const bool later = map.version >= kFirstLaterVersion;
    std::vector<TestExport>& exports = package.exports;

    // The facts as the version writes them, in the order the game does.
    const auto facts = [&](const TestMapFacts& facts, std::vector<TestProperty>& properties) {
        if (facts.title)
            properties.push_back(StrProperty("Title", *facts.title));
        if (facts.author)
            properties.push_back(StrProperty("Author", *facts.author));
        // Later versions split "2-8" into a minimum of 2 and a maximum of 8, and a text without a
        // dash uses one number for both; earlier versions keep the text as a single string.
        if (facts.players && later) {
            const size_t dash = facts.players->find('-');
            const std::string low = facts.players->substr(0, dash);
            const std::string high =
                dash == std::string::npos ? low : facts.players->substr(dash + 1);
            properties.push_back(IntProperty("IdealPlayerCountMin", std::stoi(low)));
            properties.push_back(IntProperty("IdealPlayerCountMax", std::stoi(high)));
        } else if (facts.players) {
            properties.push_back(StrProperty("IdealPlayerCount", *facts.players));
        }
        if (facts.gameType && later) {
            properties.push_back(StrProperty("DefaultGameType", *facts.gameType));
        } else if (facts.gameType) {
            // Earlier versions refer to a class instead: Pkg.Game adds a Package import Pkg and a
            // Class import Game whose outer, -size(), is the package just added, since a map has
            // no needs ahead of the extras.
            const size_t dot = facts.gameType->find('.');
            const std::string className =
                dot == std::string::npos ? *facts.gameType : facts.gameType->substr(dot + 1);
            if (dot != std::string::npos) {
                package.extra.push_back({"Core", "Package", 0, facts.gameType->substr(0, dot)});
                package.extra.push_back(
                    {"Core", "Class", -static_cast<int32_t>(package.extra.size()), className});
            } else {
                package.extra.push_back({"Core", "Class", 0, className});
            }
            // The property holds only the class name; Reference finds it among the imports when
            // the package is written.
            properties.push_back(ClassProperty("DefaultGameType", className));
        }
        if (facts.enterText)
            properties.push_back(StrProperty("LevelEnterText", *facts.enterText));
    };

    TestExport info;
    info.className = "LevelInfo";
    info.name = "LevelInfo0";
    info.flags = 0x00070001;
    // LevelInfo has a state frame, so its data starts with the frame and its flags get the stack
    // bit.
    info.hasStack = true;
    info.properties.push_back(FloatProperty("TimeSeconds", 12.5f));
    // The order is TimeSeconds, then the facts, then Region last; a Screenshot property is later
    // inserted before Region.
    facts({map.title, map.author, map.players, map.gameType, map.enterText}, info.properties);
    info.properties.push_back(StructProperty("Region", "PointRegion", std::string(6, '\0')));
    exports.push_back(info);

    const TestMapFacts& summary = map.summary;
    // A summary export is added when asked for or when any summary fact is set.
    if (map.withSummary || summary.title || summary.author || summary.players || summary.gameType ||
        summary.enterText) {
        TestExport level;
        level.className = "LevelSummary";
        level.name = "LevelSummary";
        facts(summary, level.properties);
        exports.push_back(level);
    }
    for (const TestTexture& texture : map.textures) {
        for (TestExport& object : TextureExports(texture))
            exports.push_back(std::move(object));
    }

    if (map.screenshot) {
        std::string shown = map.screenshot->name;
        // Gives a name's export reference, or the number the next pushed export will get.
        const auto reference = [&](const std::string& name) {
            for (size_t i = 0; i < exports.size(); ++i) {
                if (exports[i].name == name)
                    return static_cast<int32_t>(i + 1);
            }
            return static_cast<int32_t>(exports.size() + 1);  // the next one
        };
        const auto material = [&](std::string className, std::string name,
                                  std::vector<TestProperty> properties) {
            TestExport object;
            object.className = std::move(className);
            object.name = std::move(name);
            object.properties = std::move(properties);
            exports.push_back(std::move(object));
        };
        // Earlier versions always store the screenshot as a texture inside the map, whatever route
        // was asked for.
        const ScreenshotRoute route = later ? map.route : ScreenshotRoute::Texture;
        // The Import route adds a ShotTextures package import and a texture import under it
        // instead of any texture export.
        if (route == ScreenshotRoute::Import) {
            package.extra.push_back({"Core", "Package", 0, "ShotTextures"});
            package.extra.push_back(
                {"Engine", "Texture", -static_cast<int32_t>(package.extra.size()), shown});
        } else {
            for (TestExport& object : TextureExports(*map.screenshot))
                exports.push_back(std::move(object));
        }
        // Taken before any material is added, so it is the texture export's number, or the next
        // free number when the texture is an import.
        const int32_t texture = reference(shown);
        switch (route) {
            case ScreenshotRoute::Texture:
            case ScreenshotRoute::Import:
                break;
            case ScreenshotRoute::Sequence:
                material("MaterialSequence", "ShotSequence", {SequenceItemsProperty(texture)});
                shown = "ShotSequence";
                break;
            case ScreenshotRoute::Shader:
                material("Shader", "ShotShader", {ObjectProperty("Diffuse", shown)});
                shown = "ShotShader";
                break;
            case ScreenshotRoute::Combiner:
                material("Combiner", "ShotCombiner",
                         {ObjectProperty("Material1", shown), ObjectProperty("Material2", shown)});
                shown = "ShotCombiner";
                break;
            case ScreenshotRoute::FinalBlend:
                material("MaterialSequence", "ShotSequence", {SequenceItemsProperty(texture)});
                material("FinalBlend", "ShotBlend", {ObjectProperty("Material", "ShotSequence")});
                shown = "ShotBlend";
                break;
            case ScreenshotRoute::Cycle: {
                // Cycle: the sequence refers to the shader, which will be pushed right after it,
                // two numbers past the current count; the shader refers back to the sequence,
                // which closes a loop.
                const auto shader = static_cast<int32_t>(exports.size()) + 2;  // after the sequence
                material("MaterialSequence", "ShotSequence", {SequenceItemsProperty(shader)});
                material("Shader", "ShotShader", {ObjectProperty("Diffuse", "ShotSequence")});
                shown = "ShotSequence";
                break;
            }
        }
        // The LevelInfo names it: its place among the properties, before Region.
        std::vector<TestProperty>& properties = exports[0].properties;
        // end() - 1 is Region, still the last LevelInfo property when this runs.
        properties.insert(properties.end() - 1, ObjectProperty("Screenshot", shown));
    }
    return package;
}

TestPackage TexturePackage(const TestTexturePackage& textures) {
    // Every texture package uses the same seed, so they all share one Guid.
    TestPackage package = PackageNeeding("textures", {});
    package.version = textures.version;
    for (const TestTexture& texture : textures.textures) {
        for (TestExport& object : TextureExports(texture))
            package.exports.push_back(std::move(object));
    }
    return package;
}

// Returns only the bytes; a test that needs the offsets calls WritePackage on MapPackage itself.
std::string WriteMap(const TestMap& map) {
    return WritePackage(MapPackage(map)).bytes;
}

std::string WriteTextures(const TestTexturePackage& package) {
    return WritePackage(TexturePackage(package)).bytes;
}

}  // namespace varnhold::test
