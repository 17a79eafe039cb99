#pragma once

// The header of an Unreal package, read from its bytes: which package and which version of it
// a file holds, and which other packages it needs. Both forms of the header are read (a
// heritage of GUIDs before version 68, the package's GUID and its generations from 68 on), and
// names both NUL-ended (before version 64) and with their length (from 64 on).
//
// Only the header, the name table and the import table are read; the export table is checked
// to fit the file and not read. Every count and offset is checked against the file's size
// before anything is read or allocated, and no more than kPackageTableLimit bytes of tables are
// read of one package: the file is never trusted. A file that is not a package, is cut short,
// damaged or too large gives its PackageFault and a short text saying what and where.
// Reading packages from the platform's files is formats/files/package_file.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold::formats {

// What the header of an Unreal package says about it: enough to tell which package and which
// version of it a file holds, and which other packages it needs.
struct PackageGeneration {
    int32_t exportCount = 0;
    int32_t nameCount = 0;
    bool operator==(const PackageGeneration&) const = default;
};

struct PackageHeader {
    uint16_t version = 0;
    uint16_t licensee = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 4> guid{};
    std::vector<PackageGeneration> generations;  // from version 68; none before
    // The packages this one needs: its imports of class "Package" with no outer, in table
    // order, each once (names compared without regard to ASCII case). Names are UTF-8, decoded
    // as the index's are (DecodeUtf8OrWindows1252).
    std::vector<std::string> imports;
};

// The GUID as 32 upper-case hex digits: its four numbers, 8 digits each. A cached package's
// stored file is named after it.
std::string GuidText(const std::array<uint32_t, 4>& guid);

enum class PackageFault {
    None,
    Unreadable,   // the file cannot be opened or read
    NotAPackage,  // no package tag at its start
    CutShort,     // the header or a table reaches past the end of the file
    Damaged,      // a negative count or offset, an index out of range, a malformed number
    TooLarge,     // its tables pass what is read of any package (kPackageTableLimit)
};

// At most this many bytes of tables (generations or heritage, names, imports) are read of one
// package. Real packages use well under a megabyte; the limit keeps a hostile file from
// costing more memory than this.
inline constexpr uint64_t kPackageTableLimit = 16u << 20;

struct PackageReading {
    std::optional<PackageHeader> header;  // set when fault is None
    PackageFault fault = PackageFault::None;
    std::string problem;  // a short text for the fault, "" when there is none
};

// Random access to a package's bytes.
class PackageBytes {
public:
    virtual ~PackageBytes() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to `length` bytes at `offset` (fewer only at the end); -1 on an error.
    virtual long long ReadAt(uint64_t offset, char* out, size_t length) const = 0;
};

// A package held in memory.
class MemoryPackageBytes : public PackageBytes {
public:
    explicit MemoryPackageBytes(std::string_view bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    long long ReadAt(uint64_t offset, char* out, size_t length) const override;

private:
    std::string_view bytes_;
};

// Reads the header, the name table and the import table, and nothing else. Every count and
// offset is checked against the size before anything is read or allocated; the file is never
// trusted.
PackageReading ReadPackageHeader(const PackageBytes& bytes);

}  // namespace varnhold::formats
