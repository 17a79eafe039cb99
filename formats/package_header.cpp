#include "formats/package_header.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>

#include "formats/internal/compact_index.h"
#include "formats/internal/little_endian.h"
#include "platform/text/text_case.h"
#include "platform/text/windows_1252.h"

namespace varnhold::formats {

namespace {

constexpr uint32_t kPackageTag = 0x9E2A83C1;
constexpr uint16_t kFirstVersionWithGuid = 68;        // GUID and generations; heritage before
constexpr uint16_t kFirstVersionWithNameLength = 64;  // names carry their length; NUL-ended before

// The smallest entry each table can hold, to check a count against the bytes that are left
// before anything is read: a name is at least a length (or NUL) byte and its flags; an import
// three one-byte indexes and an object reference; an export two one-byte indexes, its outer,
// a one-byte name index, its flags and a one-byte size.
constexpr uint64_t kSmallestName = 1 + 4;
constexpr uint64_t kSmallestImport = 1 + 1 + 4 + 1;
constexpr uint64_t kSmallestExport = 1 + 1 + 4 + 1 + 4 + 1;
constexpr uint64_t kGenerationSize = 8;
constexpr uint64_t kGuidSize = 16;

constexpr size_t kChunk = 64 * 1024;

// Ends a reading: thrown by the cursor and the checks, caught once in ReadPackageHeader.
struct Stop {
    PackageFault fault;
    std::string problem;
};

[[noreturn]] void CutShort(std::string_view part) {
    throw Stop{PackageFault::CutShort,
               "cut short: the " + std::string(part) + " reaches past the end of the file"};
}

[[noreturn]] void Damaged(const std::string& what) {
    throw Stop{PackageFault::Damaged, "damaged: " + what};
}

// Reads one part of the file from an offset on, through a small buffer, counting every byte
// against the limit shared by the whole reading.
class Cursor {
public:
    Cursor(const PackageBytes& bytes, uint64_t at, std::string_view part, uint64_t& budget)
        : bytes_(bytes), part_(part), at_(at), budget_(budget) {}

    uint64_t Position() const { return at_; }

    uint8_t Byte() {
        char c = 0;
        Take(&c, 1);
        return static_cast<uint8_t>(c);
    }

    uint16_t U16() {
        uint8_t b[2];
        Take(reinterpret_cast<char*>(b), 2);
        return GetUint16Le(b);
    }

    uint32_t U32() {
        uint8_t b[4];
        Take(reinterpret_cast<char*>(b), 4);
        return GetUint32Le(b);
    }

    int32_t I32() { return static_cast<int32_t>(U32()); }

    // The compact index (compact_index.h), whose magnitude must fit 31 bits.
    int32_t Compact() {
        CompactIndexDecoder decoder;
        while (decoder.Take(Byte())) {
        }
        const int64_t value = decoder.value();
        if (value > std::numeric_limits<int32_t>::max() ||
            value < -std::numeric_limits<int32_t>::max())
            Damaged("a number too large in the " + std::string(part_));
        return static_cast<int32_t>(value);
    }

    // Throws unless `length` more bytes may still be read; called before memory is taken for
    // them, so a length from the file never decides how much is allocated.
    void Allow(uint64_t length) const {
        if (length > budget_) {
            throw Stop{PackageFault::TooLarge, "too large to read: its tables pass " +
                                                   std::to_string(kPackageTableLimit >> 20) +
                                                   " MiB"};
        }
    }

    void Take(char* out, size_t length) {
        Allow(length);
        budget_ -= length;
        while (length > 0) {
            if (at_ < bufferAt_ || at_ >= bufferAt_ + buffer_.size())
                Fill();
            const size_t from = static_cast<size_t>(at_ - bufferAt_);
            const size_t n = std::min(length, buffer_.size() - from);
            std::memcpy(out, buffer_.data() + from, n);
            out += n;
            length -= n;
            at_ += n;
        }
    }

private:
    void Fill() {
        if (at_ >= bytes_.Size())
            CutShort(part_);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, bytes_.Size() - at_));
        buffer_.resize(want);
        const long long got = bytes_.ReadAt(at_, buffer_.data(), want);
        if (got < 0) {
            buffer_.clear();
            throw Stop{PackageFault::Unreadable,
                       "cannot be read: " + std::string(std::strerror(errno))};
        }
        buffer_.resize(static_cast<size_t>(got));
        bufferAt_ = at_;
        if (got == 0)
            CutShort(part_);  // the file shrank since its size was taken
    }

    const PackageBytes& bytes_;
    std::string_view part_;
    uint64_t at_;
    uint64_t& budget_;
    std::string buffer_;
    uint64_t bufferAt_ = 0;
};

// A table as the header gives it: `count` entries from `offset` on.
struct Table {
    std::string_view name;  // "name", "import", "export"
    int32_t count = 0;
    int32_t offset = 0;
};

// A table must fit in the file even if every entry were as small as an entry can be. An empty
// table is never read, so its offset does not matter.
void CheckTable(const Table& table, uint64_t smallestEntry, uint64_t fileSize) {
    const std::string name(table.name);
    if (table.count < 0)
        Damaged("negative " + name + " count");
    if (table.count == 0)
        return;
    if (table.offset < 0)
        Damaged("negative " + name + " table offset");
    const uint64_t offset = static_cast<uint64_t>(table.offset);
    if (offset > fileSize || static_cast<uint64_t>(table.count) * smallestEntry > fileSize - offset)
        CutShort(name + " table");
}

// The name table, kept as one block of text and where each name lies in it.
class NameTable {
public:
    // Offsets fit in 32 bits: the names are read within kPackageTableLimit, and decoding makes
    // a byte at most three.
    void Add(std::string_view name) {
        spans_.emplace_back(static_cast<uint32_t>(text_.size()),
                            static_cast<uint32_t>(name.size()));
        text_.append(name);
    }
    size_t size() const { return spans_.size(); }
    std::string_view operator[](size_t i) const {
        return std::string_view(text_).substr(spans_[i].first, spans_[i].second);
    }

private:
    std::string text_;
    std::vector<std::pair<uint32_t, uint32_t>> spans_;
};

NameTable ReadNames(const PackageBytes& bytes, const Table& table, uint16_t version,
                    uint64_t& budget) {
    NameTable names;
    Cursor cursor(bytes, static_cast<uint64_t>(table.offset), "name table", budget);
    std::string name;
    for (int32_t i = 0; i < table.count; ++i) {
        name.clear();
        if (version >= kFirstVersionWithNameLength) {
            const int32_t length = cursor.Compact();  // the closing NUL included
            if (length < 0)
                Damaged("negative name length in the name table");
            if (static_cast<uint64_t>(length) > bytes.Size() - cursor.Position())
                CutShort("name table");
            cursor.Allow(static_cast<uint64_t>(length));
            name.resize(static_cast<size_t>(length));
            cursor.Take(name.data(), name.size());
            if (!name.empty() && name.back() == '\0')
                name.pop_back();
        } else {
            for (char c = static_cast<char>(cursor.Byte()); c != '\0';
                 c = static_cast<char>(cursor.Byte())) {
                name.push_back(c);
            }
        }
        cursor.U32();  // the name's object flags
        // The game writes names in the Windows code page, as it writes its index: decoded
        // alike, a package's name reads as the cached file's name does.
        names.Add(DecodeUtf8OrWindows1252(name));
    }
    return names;
}

std::vector<std::string> ReadPackageImports(const PackageBytes& bytes, const Table& imports,
                                            const Table& exports, const NameTable& names,
                                            uint64_t& budget) {
    std::vector<std::string> needed;
    std::unordered_set<std::string> seen;
    Cursor cursor(bytes, static_cast<uint64_t>(imports.offset), "import table", budget);
    const auto name = [&](int32_t index) {
        if (index < 0 || static_cast<size_t>(index) >= names.size()) {
            Damaged("name index " + std::to_string(index) + " out of range in the import table");
        }
        return names[static_cast<size_t>(index)];
    };
    for (int32_t i = 0; i < imports.count; ++i) {
        name(cursor.Compact());  // class package
        const std::string_view className = name(cursor.Compact());
        const int32_t outer = cursor.I32();
        const std::string_view objectName = name(cursor.Compact());
        // Negative: import -outer-1; positive: export outer-1; 0: none.
        const int64_t reference = outer;
        if ((reference < 0 && -reference - 1 >= imports.count) ||
            (reference > 0 && reference - 1 >= exports.count)) {
            Damaged("object reference " + std::to_string(outer) +
                    " out of range in the import table");
        }
        if (outer == 0 && EqualsAsciiNoCase(className, "package") &&
            seen.insert(AsciiLower(objectName)).second) {
            needed.emplace_back(objectName);
        }
    }
    return needed;
}

PackageHeader Read(const PackageBytes& bytes) {
    const uint64_t size = bytes.Size();
    uint64_t budget = kPackageTableLimit;
    Cursor header(bytes, 0, "header", budget);
    if (size < 4 || header.U32() != kPackageTag)
        throw Stop{PackageFault::NotAPackage, "not a package"};

    PackageHeader result;
    result.version = header.U16();
    result.licensee = header.U16();
    result.flags = header.U32();
    Table names{"name"}, exports{"export"}, imports{"import"};
    for (Table* table : {&names, &exports, &imports}) {
        table->count = header.I32();
        table->offset = header.I32();
    }

    if (result.version >= kFirstVersionWithGuid) {
        for (uint32_t& part : result.guid)
            part = header.U32();
        const int32_t count = header.I32();
        if (count < 0)
            Damaged("negative generation count");
        if (static_cast<uint64_t>(count) * kGenerationSize > size - header.Position())
            CutShort("generation table");
        header.Allow(static_cast<uint64_t>(count) * kGenerationSize);
        result.generations.resize(static_cast<size_t>(count));
        for (PackageGeneration& generation : result.generations) {
            generation.exportCount = header.I32();
            generation.nameCount = header.I32();
        }
    } else {
        const int32_t count = header.I32();
        const int32_t offset = header.I32();
        if (count < 0)
            Damaged("negative heritage count");
        if (count == 0)
            Damaged("no heritage: the package has no GUID");
        if (offset < 0)
            Damaged("negative heritage table offset");
        const uint64_t start = static_cast<uint64_t>(offset);
        if (start > size || static_cast<uint64_t>(count) * kGuidSize > size - start)
            CutShort("heritage table");
        // The package's own GUID is the last of its heritage; the others are not needed.
        Cursor heritage(bytes, start + (static_cast<uint64_t>(count) - 1) * kGuidSize,
                        "heritage table", budget);
        for (uint32_t& part : result.guid)
            part = heritage.U32();
    }

    CheckTable(names, kSmallestName, size);
    const NameTable nameTable = ReadNames(bytes, names, result.version, budget);
    CheckTable(imports, kSmallestImport, size);
    CheckTable(exports, kSmallestExport, size);  // only checked: its entries are not needed
    result.imports = ReadPackageImports(bytes, imports, exports, nameTable, budget);
    return result;
}

}  // namespace

std::string GuidText(const std::array<uint32_t, 4>& guid) {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", guid[0], guid[1], guid[2], guid[3]);
    return text;
}

long long MemoryPackageBytes::ReadAt(uint64_t offset, char* out, size_t length) const {
    if (offset >= bytes_.size())
        return 0;
    const size_t n = std::min<uint64_t>(length, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, n);
    return static_cast<long long>(n);
}

PackageReading ReadPackageHeader(const PackageBytes& bytes) {
    try {
        return {Read(bytes), PackageFault::None, ""};
    } catch (const Stop& stop) {
        return {std::nullopt, stop.fault, stop.problem};
    }
}

}  // namespace varnhold::formats
