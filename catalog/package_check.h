#pragma once

#include <string>

#include "catalog/cache_catalog.h"
#include "formats/package_header.h"

namespace varnhold {

// What is wrong with a cached file as a package: its stored file cannot be read, is not a
// package, is cut short or damaged, or its GUID is not its key (the stored file's name).
// "" when it is sound.
std::string CachedPackageProblem(const CacheEntry& entry);
// The same for a stored file whose header was read already.
std::string CachedPackageProblem(const formats::PackageReading& reading,
                                 std::string_view storedPath);

}  // namespace varnhold
