#include "cache_catalog.h"

#include <optional>

#include "file_system.h"
#include "profile_file.h"

namespace varnhold {

namespace {

constexpr std::string_view kStoredExtension = ".uxx";

// A key is joined to the cache folder as it stands, so one that could step out of that folder
// (a "/" in it) names no stored file.
bool CanNameStoredFile(std::string_view key) {
    return key.find('/') == std::string_view::npos && key.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<CacheEntry> ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir) {
    const ProfileFile index = ProfileFile::Read(indexPath);
    const std::vector<ProfileFile::Entry>& section = index.SectionEntries("Cache");
    std::vector<CacheEntry> entries;
    // Growing a list of 100,000 entries step by step moved each of them many times over.
    entries.reserve(section.size());
    std::optional<FolderListing> listing;  // made at the first stored file not found as named

    for (const ProfileFile::Entry& entry : section) {
        if (!CanNameStoredFile(entry.key)) continue;
        std::string path;
        path.reserve(cacheDir.size() + entry.key.size() + kStoredExtension.size());
        path.append(cacheDir).append(entry.key).append(kStoredExtension);
        if (!FileExists(path)) {
            if (!listing) listing.emplace(cacheDir);
            const auto found = listing->FindNoCase(std::string_view(path).substr(cacheDir.size()));
            if (!found) continue;
            path = cacheDir + *found;
            if (!FileExists(path)) continue;
        }
        entries.push_back({std::string(entry.key), std::string(entry.value), std::move(path)});
    }
    return entries;
}

std::string CacheFolderOf(const std::string& gameFolder) {
    const std::string base = IncludeTrailingSlash(gameFolder);
    const auto found = FindEntryNoCase(base, "cache");
    return base + (found ? *found : "cache") + "/";
}

std::string CacheIndexOf(const std::string& cacheFolder) {
    const auto found = FindEntryNoCase(cacheFolder, "cache.ini");
    return cacheFolder + (found ? *found : "cache.ini");
}

}  // namespace varnhold
