#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// A package's header and tables, read from its bytes through a cursor that checks every read
// against the file's end (or an object's) and a byte budget: the header reader
// (package_header.h) and the contents reader (package_contents.h) both read through these. A
// reading ends by throwing PackageStop, caught once by each reader's entry point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package_header.h"

namespace varnhold::formats {

struct PackageStop {
    PackageFault fault;
    std::string problem;
};

// The file of `fileSize` bytes ends inside `part`, which needs at least `needed` bytes of it:
// "cut short after 2,048 of at least 70,000 bytes, in the import table".
[[noreturn]] void StopCutShort(std::string_view part, uint64_t fileSize, uint64_t needed);
[[noreturn]] void StopDamaged(const std::string& what);

// The bytes one reading may still take, and what to say when it would take more.
struct ReadBudget {
    uint64_t left;
    std::string_view what;  // "tables", "objects"
    uint64_t limit;
};

// Reads one part of the file from an offset up to an end (the file's, or an object's), through
// a small buffer, counting every byte taken against the budget shared by the whole reading.
class PackageCursor {
public:
    PackageCursor(const PackageBytes& bytes, uint64_t at, uint64_t end, std::string_view part,
                  ReadBudget& budget, size_t chunk = 64 * 1024);

    uint64_t Position() const { return at_; }
    uint64_t Left() const { return end_ - at_; }

    uint8_t Byte();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    // The compact index (compact_index.h), whose magnitude must fit 31 bits.
    int32_t Compact();
    // Throws unless `length` more bytes may still be read; called before memory is taken for
    // them, so a length from the file never decides how much is allocated.
    void Allow(uint64_t length) const;
    void Take(char* out, size_t length);
    std::string Bytes(size_t length);
    // Moves on `length` bytes without reading them.
    void Skip(uint64_t length);
    void Seek(uint64_t at);

private:
    // Stops a read past the end: damage within an object, a cut short file at its end.
    // `needed`: the file's bytes the read wanted, up to where it would have ended.
    [[noreturn]] void Past(uint64_t needed) const;
    void Fill(uint64_t needed);
    // One read at the cursor: at least a byte, or a stop.
    size_t Read(char* out, size_t length, uint64_t needed);

    const PackageBytes& bytes_;
    std::string part_;
    uint64_t at_;
    uint64_t end_;
    ReadBudget& budget_;
    size_t chunk_;
    std::string buffer_;
    uint64_t bufferAt_ = 0;
};

// The name table, kept as one block of text and where each name lies in it.
class NameTable {
public:
    void Add(std::string_view name);
    size_t size() const { return spans_.size(); }
    std::string_view operator[](size_t i) const {
        return std::string_view(text_).substr(spans_[i].first, spans_[i].second);
    }
    // The name at a name index from the file, checked; `where` names the part it was read in.
    std::string_view At(int32_t index, std::string_view where) const;

private:
    std::string text_;
    std::vector<std::pair<uint32_t, uint32_t>> spans_;
};

struct PackageImport {
    int32_t classPackage = 0;  // name indexes
    int32_t className = 0;
    int32_t outer = 0;  // an object reference
    int32_t objectName = 0;
};

struct PackageExport {
    int32_t classRef = 0;  // an object reference; 0: a class
    int32_t outer = 0;
    int32_t objectName = 0;
    uint32_t flags = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

// What a reading of the header and tables found. Object references: negative, import
// -ref-1; positive, export ref-1; 0, none.
struct PackageTables {
    PackageHeader header;  // all but `imports`, which ReadPackageTables leaves empty
    NameTable names;
    std::vector<PackageImport> imports;
    std::vector<PackageExport> exports;  // read only when asked for
    uint64_t fileSize = 0;
};

// Reads the header, the name and import tables and, when `withExports`, the export table,
// checking every count, offset, index and reference; the export table is otherwise only
// checked to fit. Takes its bytes from `budget`.
PackageTables ReadPackageTables(const PackageBytes& bytes, bool withExports, ReadBudget& budget);

}  // namespace varnhold::formats
