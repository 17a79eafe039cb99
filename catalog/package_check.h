#pragma once

#include <string>

#include "catalog/cache_catalog.h"

namespace varnhold {

// What is wrong with a cached file as a package: its stored file cannot be read, is not a
// package, is cut short or damaged, or its GUID is not its key (the stored file's name).
// "" when it is sound.
std::string CachedPackageProblem(const CacheEntry& entry);

}  // namespace varnhold
