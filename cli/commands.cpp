#include "commands.h"

#include <iostream>

#include "cache_catalog.h"
#include "content_folder.h"
#include "file_system.h"
#include "game_folder.h"
#include "install_state.h"
#include "json_writer.h"
#include "platform_error.h"

namespace varnhold {

namespace {

constexpr const char* kNoGameFolder = "no game folder found";

// The same lookup as the window's start-up; a lookup error becomes a usage-class failure.
std::optional<std::string> LookUpGameFolder() {
    try {
        return LocateGameFolder();
    } catch (const PlatformError& error) {
        throw CommandError(error.what(), kExitUsage);
    }
}

}  // namespace

std::string GameFolderFor(const std::optional<std::string>& given) {
    if (given)
        return IncludeTrailingSlash(*given);
    const std::optional<std::string> found = LookUpGameFolder();
    if (!found)
        throw CommandError(kNoGameFolder, kExitUsage);
    return *found;
}

namespace {

// where --all: every install, each with the cache folder the other commands would read.
int PrintEveryInstall() {
    const FoundGameFolders found = FindAllGameFolders();
    // An unreadable registry hides one install, not the others: say so and list the rest.
    if (!found.registryError.empty())
        std::cerr << "varnhold-cli: " << found.registryError << '\n';
    if (found.folders.empty()) {
        throw CommandError(kNoGameFolder, found.registryError.empty() ? kExitFailure : kExitUsage);
    }
    for (const std::string& folder : found.folders) {
        const std::string cache = CacheFolderFor(folder);
        std::cout << folder << '\t' << (FileExists(CacheIndexOf(cache)) ? cache : "-") << '\n';
    }
    return kExitSuccess;
}

}  // namespace

int RunWhere(bool everyInstall) {
    if (everyInstall)
        return PrintEveryInstall();
    const std::optional<std::string> found = LookUpGameFolder();
    if (!found)
        throw CommandError(kNoGameFolder, kExitFailure);
    std::cout << *found << '\n';
    return kExitSuccess;
}

int RunList(const std::optional<std::string>& game, bool json) {
    const std::string gameFolder = GameFolderFor(game);
    const std::string cacheFolder = CacheFolderFor(gameFolder);
    const CacheCatalog entries = ReadCacheCatalog(CacheIndexOf(cacheFolder), cacheFolder);

    if (json) {
        InstallDestinations destinations(gameFolder);
        std::cout << "{\"game\": " << JsonString(gameFolder) << ", \"entries\": [";
        for (size_t i = 0; i < entries.size(); ++i) {
            const CacheEntry& entry = entries[i];
            std::cout << (i == 0 ? "\n" : ",\n") << "  {\"name\": " << JsonString(entry.FileName)
                      << ", \"folder\": " << JsonString(ContentFolderFor(entry.FileName))
                      << ", \"stored\": " << JsonString(entry.StoredPath) << ", \"installed\": "
                      << JsonString(InstallStateText(InstallStateOf(
                             entry.FileName, std::string(entry.StoredPath), destinations)))
                      << "}";
        }
        std::cout << (entries.empty() ? "" : "\n") << "]}\n";
    } else {
        // Names go out as they are, tabs included; --json is the form to parse exactly.
        for (const CacheEntry& entry : entries) {
            const std::string folder = ContentFolderFor(entry.FileName);
            std::cout << entry.FileName << '\t' << (folder.empty() ? "-" : folder) << '\t'
                      << entry.StoredPath << '\n';
        }
    }
    return kExitSuccess;
}

}  // namespace varnhold
