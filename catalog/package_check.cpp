#include "catalog/package_check.h"

#include "formats/files/package_file.h"
#include "game/content_routing.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

std::string CachedPackageProblem(const CacheEntry& entry) {
    return CachedPackageProblem(formats::ReadPackageFile(std::string(entry.StoredPath)),
                                entry.StoredPath);
}

std::string CachedPackageProblem(const formats::PackageReading& reading,
                                 std::string_view storedPath) {
    if (!reading.header)
        return reading.problem;
    // The stored file is named after the GUID: its key, or the GUID part of a key the later
    // games number ("GUID-1"). The cache itself finds stored files without regard to case; so
    // does this check.
    // NamePart's cut, without a string of its own: this runs once a file on an install.
    const size_t cut = storedPath.find_last_of("/\\:");
    const std::string_view stored =
        cut == std::string_view::npos ? storedPath : storedPath.substr(cut + 1);
    const std::string_view stem = stored.substr(0, stored.size() - ExtensionIn(stored).size());
    const std::string guid = formats::GuidText(reading.header->guid);
    if (!EqualsAsciiNoCase(guid, stem))
        return "its GUID " + guid + " is not its key";
    return "";
}

}  // namespace varnhold
