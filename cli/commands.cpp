#include "cli/commands.h"

#include <cstdio>
#include <functional>
#include <iostream>

#include "catalog/cache_catalog.h"
#include "catalog/content_folder.h"
#include "catalog/install_state.h"
#include "cli/json_writer.h"
#include "cli/printable.h"
#include "game/game_folder.h"
#include "platform/files/file_system.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

namespace {

constexpr const char* kNoGameFolder = "no game folder found";

// The same lookup as the window's start-up; a lookup error becomes a usage-class failure.
std::optional<std::string> LookUpGameFolder() {
    try {
        return LocateGameFolder();
    } catch (const RegistryError& error) {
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

CacheCatalog ReadIndexedCatalog(const std::string& cacheFolder) {
    try {
        return ReadCacheCatalog(CacheIndexOf(cacheFolder), cacheFolder, UnreadableIndex::Throws);
    } catch (const CacheIndexError& error) {
        throw CommandError(error.what(), kExitUsage);
    }
}

namespace {

// where --all: every install, each with the cache folder the other commands would read.
int PrintEveryInstall() {
    const FoundGameFolders found = FindAllGameFolders();
    // An unreadable registry hides one install, not the others: say so and list the rest. The
    // lookup failed all the same, as it does for where alone and the window: status 2.
    const int status = found.registryError.empty() ? kExitSuccess : kExitUsage;
    if (!found.registryError.empty())
        std::cerr << "varnhold-cli: " << Printable(found.registryError) << '\n';
    if (found.folders.empty())
        throw CommandError(kNoGameFolder, status == kExitSuccess ? kExitFailure : status);
    for (const std::string& folder : found.folders) {
        const std::string cache = CacheFolderFor(folder);
        std::cout << Printable(folder) << '\t'
                  << (FileExists(CacheIndexOf(cache)) ? Printable(cache) : "-") << '\n';
    }
    return status;
}

}  // namespace

int RunWhere(bool everyInstall) {
    if (everyInstall)
        return PrintEveryInstall();
    const std::optional<std::string> found = LookUpGameFolder();
    if (!found)
        throw CommandError(kNoGameFolder, kExitFailure);
    std::cout << Printable(*found) << '\n';
    return kExitSuccess;
}

int RunList(const std::optional<std::string>& game, bool json) {
    const std::string gameFolder = GameFolderFor(game);
    const std::string cacheFolder = CacheFolderFor(gameFolder);
    const std::string indexPath = CacheIndexOf(cacheFolder);
    // Large blocks rather than stdio's 4 KiB: 100,000 entries are some 10 MB of text.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    // Each entry is written as it is found: nothing but the index is held, however many
    // entries and however long the game folder's path.
    size_t count = 0;
    std::string line;                                 // one write a line
    std::optional<InstallDestinations> destinations;  // --json tells what is installed
    std::function<void(const CacheEntry&)> write;
    // The JSON opens with the first entry, or at the end: an index that cannot be read leaves
    // standard output empty.
    const auto openJson = [&] {
        if (count++ == 0)
            std::cout << "{\"game\": " << JsonString(gameFolder) << ", \"entries\": [";
    };
    if (json) {
        destinations.emplace(gameFolder);
        write = [&](const CacheEntry& entry) {
            openJson();
            std::cout << (count == 1 ? "\n" : ",\n")
                      << "  {\"name\": " << JsonString(entry.FileName)
                      << ", \"folder\": " << JsonString(ContentFolderFor(entry.FileName))
                      << ", \"stored\": " << JsonString(entry.StoredPath) << ", \"installed\": "
                      << JsonString(InstallStateText(InstallStateOf(
                             entry.FileName, std::string(entry.StoredPath), *destinations)))
                      << "}";
        };
    } else {
        // Names come from servers: escaped, a tab inside one too, so that each line holds its
        // three columns and nothing else. --json is the form that gives them exactly.
        write = [&](const CacheEntry& entry) {
            const std::string_view folder = ContentFolderNameFor(entry.FileName);
            line.assign(Printable(entry.FileName));
            line.append(1, '\t');
            if (folder.empty())
                line.append(1, '-');
            else
                line.append(folder).append(1, kPathSeparator);
            line.append(1, '\t');
            line.append(Printable(entry.StoredPath));
            line.append(1, '\n');
            std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        };
    }
    try {
        ForEachCachedFile(indexPath, cacheFolder, write, UnreadableIndex::Throws);
    } catch (const CacheIndexError& error) {
        throw CommandError(error.what(), kExitUsage);
    }
    if (json) {
        const bool empty = count == 0;
        openJson();
        std::cout << (empty ? "" : "\n") << "]}\n";
    }
    return kExitSuccess;
}

}  // namespace varnhold
