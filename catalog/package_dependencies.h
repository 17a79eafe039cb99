#pragma once

#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/package_files.h"

namespace varnhold {

// Where a needed package is found. The game's own copy comes first: a package it has is the
// one it loads, and the one an install must never replace. A cached package counts as the
// game's own only when its Install destination holds that very package (InstallState::Same):
// another version or a damaged file there is not it.
enum class PackageSource { Installed, Cached, Missing };
// "installed", "cached", "missing": a need's place as deps and the details window say it.
const char* PackageSourceText(PackageSource source);

struct PackageNeed {
    std::string package;  // as the package needing it names it
    PackageSource found = PackageSource::Missing;
    std::string file;                   // Cached: the cached file's name; Installed: its path
    const CacheEntry* entry = nullptr;  // the catalog's entry, when the package is cached
    InstallState installed = InstallState::No;  // what stands at that entry's Install destination
    std::string problem;  // why the header of the file found cannot be read; "" when it can
};

// A cached package whose header could not be read, so what it needs is not known.
struct UnreadPackage {
    const CacheEntry* entry = nullptr;
    std::string problem;
};

struct PackageNeeds {
    std::vector<PackageNeed> needs;  // in the order they were found, each package once
    std::vector<UnreadPackage> unread;
};

// The packages `roots` need, and the packages those need in turn as far as they are cached:
// breadth first, each package once (names compared without regard to case), the roots
// themselves left out, so packages that need each other end the walk. A cached package is one
// whose file in the catalog has a package extension and that package name (the first in index
// order when several do). An installed package that is not cached is read too, to tell a
// damaged one; its needs are not followed.
PackageNeeds FindPackageNeeds(const CacheCatalog& catalog,
                              const std::vector<const CacheEntry*>& roots,
                              const InstalledPackages& installed, const ContentRouting& routing);

}  // namespace varnhold
