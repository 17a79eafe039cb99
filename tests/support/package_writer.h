#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnhold::test {

using Guid = std::array<uint32_t, 4>;

// An import beyond the packages a test package needs, such as a class inside one of them.
struct ExtraImport {
    std::string classPackage;
    std::string className;
    int32_t outer = 0;  // negative: import -outer-1; positive: export outer-1; 0: none
    std::string objectName;
};

// What a test package holds, written from the public description of the format on its own (it
// shares no code with the reader it tests).
struct TestPackage {
    uint16_t version = 69;  // 68 and later: GUID and generations; before: a heritage table
    uint16_t licensee = 0;
    uint32_t flags = 1;
    Guid guid{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    Guid olderGuid{0x99999999, 0x88888888, 0x77777777, 0x66666666};  // heritage before guid
    int heritage = 2;  // GUIDs in the heritage table (before 68), the package's own last
    std::vector<std::pair<int32_t, int32_t>> generations = {{3, 10}, {5, 12}};  // 68 and later
    std::vector<std::string> needs;  // imports of class "Package" with no outer, in order
    std::vector<ExtraImport> extra;  // further imports, after those
    std::vector<std::string> names;  // further names, after those the imports use
};

// The bytes, and where the header's fields and the tables lie, for tests that damage them.
struct WrittenPackage {
    std::string bytes;
    size_t nameCountAt = 0, nameOffsetAt = 0;
    size_t exportCountAt = 0, exportOffsetAt = 0;
    size_t importCountAt = 0, importOffsetAt = 0;
    size_t guidCountAt = 0;       // the generation count, or the heritage count before 68
    size_t heritageOffsetAt = 0;  // before 68
    size_t headerEnd = 0;         // after the generations, or after the heritage offset
    size_t nameTableAt = 0, importTableAt = 0, heritageTableAt = 0;
    std::vector<std::string> nameTable;  // the names in table order
};

WrittenPackage WritePackage(const TestPackage& package);

// The compact index of `value`: sign and 6 bits, then 7 bits a byte, the fifth byte 8 bits.
std::string CompactIndex(int64_t value);

// Overwrites 4 bytes at `at` with `value`, little-endian.
void PutI32(std::string& bytes, size_t at, int32_t value);

// The stored file's key for a GUID: 8 upper-case hex digits per number.
std::string KeyOf(const Guid& guid);

// A GUID made from `seed`: the same seed gives the same GUID, different seeds different ones.
Guid GuidFor(std::string_view seed);

// A package of the game's own version whose GUID comes from `seed`, needing `needs`.
TestPackage PackageNeeding(std::string_view seed, std::vector<std::string> needs);

}  // namespace varnhold::test
