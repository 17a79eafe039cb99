// Any bytes as a package: reading must end with a header or a fault, never a crash, a
// sanitizer report or a read outside the bytes; a header read is whole and consistent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "formats/package_header.h"
#include "platform/text/text_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const varnhold::formats::PackageReading reading =
        varnhold::formats::ReadPackageHeader(varnhold::formats::MemoryPackageBytes(bytes));
    const bool sound = reading.fault == varnhold::formats::PackageFault::None;
    if (sound != reading.header.has_value() || sound != reading.problem.empty())
        __builtin_trap();
    if (!reading.header)
        return 0;
    if (varnhold::formats::GuidText(reading.header->guid).size() != 32)
        __builtin_trap();
    // Each needed package once, whatever the case of its name in the table.
    std::unordered_set<std::string> seen;
    for (const std::string& package : reading.header->imports) {
        if (!seen.insert(varnhold::AsciiLower(package)).second)
            __builtin_trap();
    }
    return 0;
}
