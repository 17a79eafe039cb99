/*
 * Reads a package's header and its name, import and export tables through PackageCursor, which
 * checks each read against its part's end and charges it to one ReadBudget shared by the whole
 * reading. ReadPackageTables reads the fixed header fields, then either the generation list or the
 * last heritage GUID, depending on the version. It then checks each table against the file size at
 * its smallest entry size before reading it. Names are read first because import and export
 * entries are checked against them, and every object reference is checked against the table
 * counts. Any failure throws PackageStop, with the message built here.
 */
#include "formats/internal/package_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "formats/internal/compact_index.h"
#include "formats/internal/little_endian.h"
#include "platform/text/windows_1252.h"

namespace varnhold::formats {

namespace {

// The four bytes a file must open with; anything else is refused as not a package.
constexpr uint32_t kPackageTag = 0x9E2A83C1;
constexpr uint16_t kFirstVersionWithGuid = 68;        // GUID and generations; heritage before
constexpr uint16_t kFirstVersionWithNameLength = 64;  // names carry their length; NUL-ended before

// The smallest entry each table can hold, to check a count against the bytes that are left
// before anything is read: a name is at least a length (or NUL) byte and its flags; an import
// three one-byte indexes and an object reference; an export two one-byte indexes, its outer,
// a one-byte name index, its flags and a one-byte size.
constexpr uint64_t kSmallestName = 1 + 4;
// Compact indexes take at least one byte each; the outer reference is always a plain four-byte
// I32.
constexpr uint64_t kSmallestImport = 1 + 1 + 4 + 1;
constexpr uint64_t kSmallestExport = 1 + 1 + 4 + 1 + 4 + 1;
// Each generation is two I32s: its export count and its name count.
constexpr uint64_t kGenerationSize = 8;
// Each heritage entry is a GUID of four U32s.
constexpr uint64_t kGuidSize = 16;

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
        StopDamaged("negative " + name + " count");
    if (table.count == 0)
        return;
    if (table.offset < 0)
        StopDamaged("negative " + name + " table offset");
    const uint64_t offset = static_cast<uint64_t>(table.offset);
    // The offset is tested first so that fileSize - offset cannot wrap. With 64-bit arithmetic, a
    // count below 2^31 times at most 11 cannot overflow. For example, offset 1000, count 200 names
    // and a 1,500-byte file give 200 * 5 = 1000 > 500, so the stop reports that at least 2,000
    // bytes are needed.
    if (offset > fileSize || static_cast<uint64_t>(table.count) * smallestEntry > fileSize - offset)
        StopCutShort(name + " table", fileSize,
                     offset + static_cast<uint64_t>(table.count) * smallestEntry);
}

void ReadNames(const PackageBytes& bytes, const Table& table, uint16_t version, ReadBudget& budget,
               NameTable& names) {
    // The cursor runs to the file's end, not the table's: names are bounded only by the file, so
    // running off the file gives a cut-short stop.
    PackageCursor cursor(bytes, static_cast<uint64_t>(table.offset), bytes.Size(), "name table",
                         budget);
    std::string name;
    for (int32_t i = 0; i < table.count; ++i) {
        name.clear();
        if (version >= kFirstVersionWithNameLength) {
            const int32_t length = cursor.Compact();  // the closing NUL included
            if (length < 0)
                StopDamaged("negative name length in the name table");
            // Bytes checks the length against the bytes left and the budget before allocating, so
            // a huge length from the file throws instead of taking memory.
            name = cursor.Bytes(static_cast<size_t>(length));
            // At most one trailing NUL is dropped, and only if present; a length of 0 gives an
            // empty name.
            if (!name.empty() && name.back() == '\0')
                name.pop_back();
        } else {
            // Older names end at a NUL byte; a name whose NUL never comes reads on to the file's
            // end and stops there as cut short.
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
}

void CheckReference(int32_t reference, const Table& imports, const Table& exports,
                    std::string_view table) {
    // The reference is widened first so that -ref cannot overflow for the most negative int32. For
    // example, with 2 imports, -1 is import 0, but -3 gives 3 - 1 = 2 >= 2 and stops. A reference
    // of 0 always passes.
    const int64_t ref = reference;
    if ((ref < 0 && -ref - 1 >= imports.count) || (ref > 0 && ref - 1 >= exports.count)) {
        StopDamaged("object reference " + std::to_string(reference) + " out of range in the " +
                    std::string(table) + " table");
    }
}

// A cursor at a table's start, and room for its entries once the budget allows them.
template <typename Entry>
PackageCursor StartTable(const PackageBytes& bytes, const Table& table, ReadBudget& budget,
                         std::vector<Entry>& entries) {
    PackageCursor cursor(bytes, static_cast<uint64_t>(table.offset), bytes.Size(),
                         std::string(table.name) + " table", budget);
    // Allow only compares against the budget without charging it, so the reserve below cannot be
    // sized by a count the budget would refuse; the reads themselves are charged.
    cursor.Allow(static_cast<uint64_t>(table.count) * sizeof(Entry));
    entries.reserve(static_cast<size_t>(table.count));
    return cursor;
}

void ReadImports(const PackageBytes& bytes, const Table& imports, const Table& exports,
                 const NameTable& names, ReadBudget& budget, std::vector<PackageImport>& out) {
    PackageCursor cursor = StartTable(bytes, imports, budget, out);
    for (int32_t i = 0; i < imports.count; ++i) {
        PackageImport& import = out.emplace_back();
        import.classPackage = cursor.Compact();
        // At is called only for its range check; the index is kept, not the name.
        names.At(import.classPackage, "import table");
        import.className = cursor.Compact();
        names.At(import.className, "import table");
        import.outer = cursor.I32();
        import.objectName = cursor.Compact();
        names.At(import.objectName, "import table");
        CheckReference(import.outer, imports, exports, "import");
    }
}

void ReadExports(const PackageBytes& bytes, const Table& imports, const Table& exports,
                 const NameTable& names, ReadBudget& budget, std::vector<PackageExport>& out) {
    PackageCursor cursor = StartTable(bytes, exports, budget, out);
    for (int32_t i = 0; i < exports.count; ++i) {
        PackageExport& entry = out.emplace_back();
        entry.classRef = cursor.Compact();
        CheckReference(entry.classRef, imports, exports, "export");
        // The super reference is checked but not stored.
        CheckReference(cursor.Compact(), imports, exports, "export");  // its super
        entry.outer = cursor.I32();
        CheckReference(entry.outer, imports, exports, "export");
        entry.objectName = cursor.Compact();
        names.At(entry.objectName, "export table");
        entry.flags = cursor.U32();
        const int32_t size = cursor.Compact();
        if (size < 0)
            StopDamaged("negative object size in the export table");
        entry.size = static_cast<uint64_t>(size);
        // An export with size 0 carries no offset in the file, and its offset stays 0.
        if (size > 0) {
            const int32_t offset = cursor.Compact();
            if (offset < 0)
                StopDamaged("negative object offset in the export table");
            entry.offset = static_cast<uint64_t>(offset);
        }
    }
}

}  // namespace

namespace {

// 70000 as people write it: 70,000.
std::string GroupedNumber(uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it. For example,
        // "1234567" gets commas at i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

void StopCutShort(std::string_view part, uint64_t fileSize, uint64_t needed) {
    // The bound is raised to at least fileSize + 1, so the message always names more bytes than
    // the file has. For example, fileSize 2048 with needed 100 reads "of at least 2,049".
    throw PackageStop{PackageFault::CutShort, "cut short after " + GroupedNumber(fileSize) +
                                                  " of at least " +
                                                  GroupedNumber(std::max(needed, fileSize + 1)) +
                                                  " bytes, in the " + std::string(part)};
}

void StopDamaged(const std::string& what) {
    throw PackageStop{PackageFault::Damaged, "damaged: " + what};
}

PackageCursor::PackageCursor(const PackageBytes& bytes, uint64_t at, uint64_t end,
                             std::string_view part, ReadBudget& budget, size_t chunk)
    : bytes_(bytes), part_(part), at_(at), end_(end), budget_(budget), chunk_(chunk) {}

uint8_t PackageCursor::Byte() {
    char c = 0;
    // Going through Take means even single bytes are bounded and charged to the budget.
    Take(&c, 1);
    return static_cast<uint8_t>(c);
}

uint16_t PackageCursor::U16() {
    uint8_t b[2];
    Take(reinterpret_cast<char*>(b), 2);
    return GetUint16Le(b);
}

uint32_t PackageCursor::U32() {
    uint8_t b[4];
    Take(reinterpret_cast<char*>(b), 4);
    return GetUint32Le(b);
}

uint64_t PackageCursor::U64() {
    // The low word is read into its own statement because the operand order of a single expression
    // with two U32 calls is unspecified. Here, the earlier four bytes are always the low half.
    const uint64_t low = U32();
    return low | static_cast<uint64_t>(U32()) << 32;
}

int32_t PackageCursor::Compact() {
    CompactIndexDecoder decoder;
    // Take returns true while the index needs more bytes; each byte passes the bounds and budget
    // checks.
    while (decoder.Take(Byte())) {
    }
    const int64_t value = decoder.value();
    // The range is symmetric, so the most negative int32 is also refused and callers may negate
    // the value safely.
    if (value > std::numeric_limits<int32_t>::max() || value < -std::numeric_limits<int32_t>::max())
        StopDamaged("a number too large in the " + std::string(part_));
    return static_cast<int32_t>(value);
}

void PackageCursor::Allow(uint64_t length) const {
    if (length > budget_.left) {
        // The limit is shown in whole MiB, rounded down.
        throw PackageStop{PackageFault::TooLarge, "too large to read: its " +
                                                      std::string(budget_.what) + " pass " +
                                                      std::to_string(budget_.limit >> 20) + " MiB"};
    }
}

void PackageCursor::Past(uint64_t needed) const {
    // An end before the file's end belongs to an object, so overrunning it is damage. Otherwise
    // the file itself ended too soon.
    if (end_ < bytes_.Size())
        StopDamaged("the " + std::string(part_) + " reaches past its end");
    StopCutShort(part_, bytes_.Size(), needed);
}

void PackageCursor::Take(char* out, size_t length) {
    // Seek and Skip keep at_ at or before end_, so end_ - at_ cannot wrap.
    if (length > end_ - at_)
        Past(at_ + length);
    Allow(length);
    // The whole length is charged before any byte is read.
    budget_.left -= length;
    while (length > 0) {
        const bool buffered = at_ >= bufferAt_ && at_ < bufferAt_ + buffer_.size();
        // A run of at least chunk_ bytes that starts outside the buffer is read straight into out.
        // Read may return fewer bytes than asked, so the loop goes round again for the rest.
        if (!buffered && length >= chunk_) {
            // A long run (a mipmap's pixels) goes straight to its place.
            const size_t n = Read(out, length, at_ + length);
            out += n;
            length -= n;
            at_ += n;
            continue;
        }
        if (!buffered)
            Fill(at_ + length);
        const size_t from = static_cast<size_t>(at_ - bufferAt_);
        // Only what the buffer still holds is copied here; the rest comes on the next turn of the
        // loop, after a refill or a direct read.
        const size_t n = std::min(length, buffer_.size() - from);
        std::memcpy(out, buffer_.data() + from, n);
        out += n;
        length -= n;
        at_ += n;
    }
}

std::string PackageCursor::Bytes(size_t length) {
    if (length > end_ - at_)
        Past(at_ + length);
    // Bounds and budget are checked before the string is allocated; Take repeats both checks and
    // does the charging.
    Allow(length);
    std::string out(length, '\0');
    Take(out.data(), out.size());
    return out;
}

void PackageCursor::Skip(uint64_t length) {
    if (length > end_ - at_)
        Past(at_ + length);
    // Nothing is read, so nothing is charged to the budget. The buffer is kept, and Take later
    // tests whether the new position lies inside it.
    at_ += length;
}

void PackageCursor::Seek(uint64_t at) {
    // Moving backwards or to exactly end_ is allowed.
    if (at > end_)
        Past(at);
    at_ = at;
}

void PackageCursor::Fill(uint64_t needed) {
    // An object's end may lie past the file's end, but Fill never asks for bytes beyond the file.
    const uint64_t end = std::min(end_, bytes_.Size());
    if (at_ >= end)
        StopCutShort(part_, bytes_.Size(), needed);
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(chunk_, end - at_)));
    bufferAt_ = at_;
    // The buffer is shrunk to what Read returned, which is at least one byte.
    buffer_.resize(Read(buffer_.data(), buffer_.size(), needed));
}

size_t PackageCursor::Read(char* out, size_t length, uint64_t needed) {
    const long long got = bytes_.ReadAt(at_, out, length);
    if (got < 0) {
        // The buffer is emptied so that no position counts as buffered after the failure.
        buffer_.clear();
        throw PackageStop{PackageFault::Unreadable,
                          "cannot be read: " + std::string(std::strerror(errno))};
    }
    if (got == 0)
        StopCutShort(part_, at_, needed);  // the file shrank since its size was taken
    return static_cast<size_t>(got);
}

// Offsets fit in 32 bits: the names are read within kPackageTableLimit, and decoding makes a
// byte at most three.
void NameTable::Add(std::string_view name) {
    // The span records where the name starts in text_ and how long it is, so the span must be
    // recorded before the append.
    spans_.emplace_back(static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size()));
    text_.append(name);
}

std::string_view NameTable::At(int32_t index, std::string_view where) const {
    // The negative test comes first, so the size_t cast never wraps.
    if (index < 0 || static_cast<size_t>(index) >= size()) {
        StopDamaged("name index " + std::to_string(index) + " out of range in the " +
                    std::string(where));
    }
    return (*this)[static_cast<size_t>(index)];
}

PackageTables ReadPackageTables(const PackageBytes& bytes, bool withExports, ReadBudget& budget) {
    const uint64_t size = bytes.Size();
    PackageTables tables;
    tables.fileSize = size;
    PackageCursor header(bytes, 0, size, "header", budget);
    // The size test runs first, so a file under four bytes is reported as not a package rather
    // than cut short.
    if (size < 4 || header.U32() != kPackageTag)
        throw PackageStop{PackageFault::NotAPackage, "not a package"};

    PackageHeader& result = tables.header;
    result.version = header.U16();
    result.licensee = header.U16();
    result.flags = header.U32();
    Table names{"name"}, exports{"export"}, imports{"import"};
    // In the header, each table is a count followed by an offset, in the order names, exports,
    // imports.
    for (Table* table : {&names, &exports, &imports}) {
        table->count = header.I32();
        table->offset = header.I32();
    }

    if (result.version >= kFirstVersionWithGuid) {
        for (uint32_t& part : result.guid)
            part = header.U32();
        const int32_t count = header.I32();
        if (count < 0)
            StopDamaged("negative generation count");
        // Position never passes size, so the subtraction cannot wrap. The count is checked against
        // the file before the allocation below, so a count of 1000 needs 8,000 bytes left.
        if (static_cast<uint64_t>(count) * kGenerationSize > size - header.Position())
            StopCutShort("generation table", size,
                         header.Position() + static_cast<uint64_t>(count) * kGenerationSize);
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
            StopDamaged("negative heritage count");
        // The GUID is the last heritage entry, so a count of 0 would make count - 1 wrap.
        if (count == 0)
            StopDamaged("no heritage: the package has no GUID");
        if (offset < 0)
            StopDamaged("negative heritage table offset");
        const uint64_t start = static_cast<uint64_t>(offset);
        if (start > size || static_cast<uint64_t>(count) * kGuidSize > size - start)
            StopCutShort("heritage table", size, start + static_cast<uint64_t>(count) * kGuidSize);
        // The package's own GUID is the last of its heritage; the others are not needed.
        PackageCursor heritage(bytes, start + (static_cast<uint64_t>(count) - 1) * kGuidSize, size,
                               "heritage table", budget);
        // For example, count 3 at offset 500 puts the GUID at bytes 532 to 547.
        for (uint32_t& part : result.guid)
            part = heritage.U32();
    }

    // Names are checked and read before imports and exports, because their entries index the
    // names.
    CheckTable(names, kSmallestName, size);
    ReadNames(bytes, names, result.version, budget, tables.names);
    // Both counts are checked before imports are read, because CheckReference compares against
    // both of them. The export table is checked to fit even when it is not read.
    CheckTable(imports, kSmallestImport, size);
    CheckTable(exports, kSmallestExport, size);
    ReadImports(bytes, imports, exports, tables.names, budget, tables.imports);
    // Without exports, tables.exports stays empty.
    if (withExports)
        ReadExports(bytes, imports, exports, tables.names, budget, tables.exports);
    return tables;
}

}  // namespace varnhold::formats
