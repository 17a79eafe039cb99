#include "formats/package_header.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "formats/internal/package_tables.h"
#include "platform/text/text_case.h"

namespace varnhold::formats {

namespace {

// The packages a package needs: its imports of class "Package" with no outer, each once.
std::vector<std::string> NeededPackages(const PackageTables& tables) {
    std::vector<std::string> needed;
    std::unordered_set<std::string> seen;
    for (const PackageImport& import : tables.imports) {
        const std::string_view objectName = tables.names[static_cast<size_t>(import.objectName)];
        if (import.outer == 0 &&
            EqualsAsciiNoCase(tables.names[static_cast<size_t>(import.className)], "package") &&
            seen.insert(AsciiLower(objectName)).second) {
            needed.emplace_back(objectName);
        }
    }
    return needed;
}

}  // namespace

std::string GuidText(const std::array<uint32_t, 4>& guid) {
    // By hand: snprintf took as long as reading the header, once a file on an install.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (size_t part = 0; part < guid.size(); ++part) {
        for (size_t digit = 0; digit < 8; ++digit)
            text[part * 8 + digit] = kDigits[(guid[part] >> (28 - 4 * digit)) & 0xF];
    }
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
        ReadBudget budget{kPackageTableLimit, "tables", kPackageTableLimit};
        // The export table is only checked: its entries are not needed.
        PackageTables tables = ReadPackageTables(bytes, false, budget);
        tables.header.imports = NeededPackages(tables);
        return {std::move(tables.header), PackageFault::None, ""};
    } catch (const PackageStop& stop) {
        return {std::nullopt, stop.fault, stop.problem};
    }
}

}  // namespace varnhold::formats
