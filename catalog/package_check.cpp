#include "catalog/package_check.h"

#include "catalog/package_header.h"
#include "platform/text/text_case.h"

namespace varnhold {

std::string CachedPackageProblem(const CacheEntry& entry) {
    const PackageReading reading = ReadPackageFile(std::string(entry.StoredPath));
    if (!reading.header)
        return reading.problem;
    // The cache itself finds stored files without regard to case; so does this check.
    const std::string guid = GuidText(reading.header->guid);
    if (!EqualsAsciiNoCase(guid, entry.StoredName))
        return "its GUID " + guid + " is not its key";
    return "";
}

}  // namespace varnhold
