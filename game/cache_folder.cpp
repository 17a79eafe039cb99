#include "game/cache_folder.h"

#include <optional>

#include "game/native_install.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

bool HoldsIndex(const std::string& cacheFolder) {
    return FileExists(CacheIndexOf(cacheFolder));
}

}  // namespace

std::string CacheFolderOf(const std::string& gameFolder) {
    const std::string base = IncludeTrailingSlash(gameFolder);
    const auto found = FindEntryNoCase(base, "cache");
    return base + (found ? *found : "cache") + kPathSeparator;
}

std::string CacheIndexOf(const std::string& cacheFolder) {
    const auto found = FindEntryNoCase(cacheFolder, "cache.ini");
    return cacheFolder + (found ? *found : "cache.ini");
}

bool IsGameFolder(const std::string& folder) {
    const std::string base = IncludeTrailingSlash(folder);
    const std::optional<std::string> system = FindEntryNoCase(base, "System");
    return system && FolderExists(base + *system);
}

std::string CacheFolderFor(const std::string& gameFolder) {
    const std::string own = CacheFolderOf(gameFolder);
    if (HoldsIndex(own) || !IsGameFolder(gameFolder))
        return own;
    for (const std::string& home : NativeHomeFolders()) {
        const std::string cache = CacheFolderOf(home);
        if (HoldsIndex(cache))
            return cache;
    }
    return own;
}

}  // namespace varnhold
