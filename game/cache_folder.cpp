/*
 * Finds a game's cache folder, its index and its System folder in whatever letter case the disk
 * has, falling back to the lower-case name when no entry matches.
 */
#include "game/cache_folder.h"

#include <optional>

#include "platform/files/file_system.h"

namespace varnhold {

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
    // An entry called System that is a file, not a folder, does not make a game folder.
    return system && FolderExists(base + *system);
}

}  // namespace varnhold
