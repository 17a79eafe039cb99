#include "cli/commands.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/cached_file_state.h"
#include "catalog/content_folder.h"
#include "catalog/install_state.h"
#include "cli/json_writer.h"
#include "cli/prepared_lines.h"
#include "cli/printable.h"
#include "game/content_routing.h"
#include "game/game_folder.h"
#include "game/purge_day.h"
#include "platform/files/file_system.h"
#include "platform/registry/registry_error.h"
#include "platform/time/calendar_day.h"

namespace varnhold {

namespace {

constexpr const char* kNoGameFolder = "no game folder found";
// For the commands that take --game, which is the way out.
constexpr const char* kNameTheGameFolder =
    "no game folder found: name it with --game FOLDER, the game's folder that holds System";

// The same lookup as the window's start-up; a lookup error becomes a usage-class failure.
std::optional<FoundGame> LookUpGame() {
    try {
        return LocateGame();
    } catch (const RegistryError& error) {
        throw CommandError(error.what(), kExitUsage);
    }
}

}  // namespace

GameInstall GameFor(const std::optional<std::string>& given) {
    if (given)
        return DescribeGameFolder(IncludeTrailingSlash(*given));
    const std::optional<FoundGame> found = LookUpGame();
    if (!found)
        throw CommandError(kNameTheGameFolder, kExitUsage);
    return DescribeGameFolder(found->folder, found->game);
}

CacheCatalog ReadGameCatalog(const GameInstall& game) {
    try {
        return ReadCacheCatalog(CacheIndexOf(game.cacheFolder), game.cacheFolder,
                                StoredFileNamingOf(game), UnreadableIndex::Throws);
    } catch (const CacheIndexError& error) {
        throw CommandError(error.what(), kExitUsage);
    }
}

namespace {

// where --all: every install, each with the cache folder the other commands would read and
// the game's name.
int PrintEveryInstall(bool json) {
    const FoundGameFolders found = FindAllGameFolders();
    // An unreadable registry hides one install, not the others: say so and list the rest. The
    // lookup failed all the same, as it does for where alone and the window: status 2.
    const int status = found.registryError.empty() ? kExitSuccess : kExitUsage;
    if (!found.registryError.empty())
        std::cerr << "varnhold-cli: " << Printable(found.registryError) << '\n';
    if (found.installs.empty() && !json)
        throw CommandError(kNoGameFolder, status == kExitSuccess ? kExitFailure : status);
    if (json)
        std::cout << "{\"installs\": [";
    for (size_t i = 0; i < found.installs.size(); ++i) {
        const GameInstall game =
            DescribeGameFolder(found.installs[i].folder, found.installs[i].game);
        const bool indexed = FileExists(CacheIndexOf(game.cacheFolder));
        if (json) {
            std::cout << (i == 0 ? "\n" : ",\n") << "  {" << GameJson(game) << ", "
                      << JsonField("folder", game.folder) << ", "
                      << (indexed ? JsonField("cache", game.cacheFolder) : "\"cache\": null")
                      << "}";
        } else {
            std::cout << Printable(game.folder) << '\t'
                      << (indexed ? Printable(game.cacheFolder) : "-") << '\t'
                      << Printable(game.name) << '\n';
        }
    }
    if (json)
        std::cout << (found.installs.empty() ? "" : "\n") << "]}\n";
    if (found.installs.empty())
        return status == kExitSuccess ? kExitFailure : status;
    return status;
}

}  // namespace

int RunWhere(bool everyInstall, bool json) {
    if (everyInstall)
        return PrintEveryInstall(json);
    const std::optional<FoundGame> found = LookUpGame();
    if (!found)
        throw CommandError(kNoGameFolder, kExitFailure);
    std::cout << Printable(found->folder) << '\n';
    return kExitSuccess;
}

std::string GameJson(const GameInstall& game) {
    return JsonField("game", game.name) + ", " + JsonField("gameFolder", game.folder);
}

std::string PurgeJson(std::optional<int32_t> purgeDay, int32_t today) {
    if (!purgeDay)
        return "\"purge\": null, \"overdue\": false";
    return "\"purge\": " + JsonString(DayText(*purgeDay)) +
           ", \"overdue\": " + (PurgeIsOverdue(*purgeDay, today) ? "true" : "false");
}

namespace {

// The content folders as list shows them: as they are spelled on disk in the game folder, else
// as the game ships them ("Maps"). Each is looked up once, when first asked for.
class ShownFolders {
public:
    explicit ShownFolders(const GameInstall& game) : game_(game) {}
    // The folder Install puts `fileName` in, without the separator; "" when none takes it.
    std::string_view Of(std::string_view fileName) const {
        // The folder follows from the extension alone, and a cache holds a handful of them:
        // each is routed once, then found again by its exact spelling.
        const std::string_view extension = ExtensionIn(fileName);
        for (const auto& [known, folder] : byExtension_) {
            if (known == extension)
                return folder;
        }
        const std::string_view folder = Route(fileName);
        if (byExtension_.size() < kExtensionsKept)
            byExtension_.emplace_back(std::string(extension), folder);
        return folder;
    }

private:
    static constexpr size_t kExtensionsKept = 16;

    std::string_view Route(std::string_view fileName) const {
        const std::string_view shipped = game_.routing.ShippedFolderFor(fileName);
        if (shipped.empty())
            return shipped;
        auto found = shown_.find(shipped);
        if (found == shown_.end()) {
            found =
                shown_
                    .emplace(std::string(shipped),
                             FindEntryNoCase(game_.folder, shipped).value_or(std::string(shipped)))
                    .first;
        }
        return found->second;
    }

    const GameInstall& game_;
    mutable std::map<std::string, std::string, std::less<>> shown_;
    mutable std::vector<std::pair<std::string, std::string_view>> byExtension_;
};

}  // namespace

// At most this many bytes of `list`'s lines are made ahead: those of some 200,000 entries.
constexpr size_t kPreparedLinesBudget = size_t{32} << 20;

int RunList(const std::optional<std::string>& given, bool json, std::optional<int> atRiskDays) {
    const GameInstall game = GameFor(given);
    const std::string& cacheFolder = game.cacheFolder;
    const std::string indexPath = CacheIndexOf(cacheFolder);
    // Large blocks rather than stdio's 4 KiB: 100,000 entries are some 10 MB of text. glibc
    // takes the size only with a buffer of the caller's.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // Each entry is written as it is found, its line made ahead at most within a bound
    // (kPreparedLinesBudget): no more than that and the index is held, however many entries and
    // however long the game folder's path.
    size_t count = 0;
    std::string line;  // one write a line
    // --json and --at-risk tell what each file is: each stored file is opened for that.
    std::optional<CachedFileStates> states;
    if (json || atRiskDays)
        states.emplace(game);
    CachedFileState state;
    const int32_t today = LocalToday();
    const ShownFolders folders(game);
    std::function<void(const CacheEntry&)> write;
    std::function<void(const CacheEntry&)> format;  // the plain form's line of an entry
    // The JSON opens with the first entry, or at the end: an index that cannot be read leaves
    // standard output empty.
    const auto openJson = [&] {
        if (count++ == 0)
            std::cout << "{" << GameJson(game) << ", " << JsonField("name", game.name)
                      << ", \"entries\": [";
    };
    if (json) {
        write = [&](const CacheEntry& entry) {
            openJson();
            const std::string_view folder = folders.Of(entry.FileName);
            // The words only for a damaged file: reading them reads its header once more.
            const std::string problem =
                state.damaged ? states->ProblemOf(entry.FileName, std::string(entry.StoredPath))
                              : "";
            std::cout << (count == 1 ? "\n" : ",\n") << "  {" << JsonField("name", entry.FileName)
                      << ", "
                      << JsonField("folder",
                                   folder.empty() ? "" : std::string(folder) + kPathSeparator)
                      << ", " << JsonField("stored", entry.StoredPath)
                      << ", \"installed\": " << JsonString(InstallStateText(state.installed))
                      << ", \"damaged\": "
                      << (state.damaged ? JsonString(problem.empty() ? "unreadable" : problem)
                                        : "null")
                      << ", " << PurgeJson(state.purgeDay, today) << "}";
        };
    } else {
        // Every stored file lies in the cache folder, whose path, escaped once, starts each
        // line's third column; it ends in a separator, so no character spans the two parts.
        const std::string storedFolder =
            cacheFolder.substr(0, cacheFolder.find_last_of(kPathSeparators) + 1);
        const std::string printableFolder = Printable(storedFolder);
        // Names come from servers and folders from the game's ini: escaped, a tab inside one
        // too, so that each line holds its three columns and nothing else. --json is the form
        // that gives them exactly.
        format = [&, storedFolder, printableFolder](const CacheEntry& entry) {
            const std::string_view folder = folders.Of(entry.FileName);
            line.clear();
            AppendPrintable(line, entry.FileName);
            line.append(1, '\t');
            if (folder.empty()) {
                line.append(1, '-');
            } else {
                AppendPrintable(line, folder);
                line.append(1, kPathSeparator);
            }
            line.append(1, '\t');
            if (entry.StoredPath.starts_with(storedFolder)) {
                line.append(printableFolder);
                AppendPrintable(line, entry.StoredPath.substr(storedFolder.size()));
            } else {
                AppendPrintable(line, entry.StoredPath);
            }
            line.append(1, '\n');
        };
        write = [&](const CacheEntry& entry) {
            format(entry);
            // Straight to stdio, which std::cout writes through too, without its sentry.
            std::fwrite(line.data(), 1, line.size(), stdout);
        };
    }
    // Only the files not installed as they are, whose purge day is near or past.
    const auto atRisk = [&] {
        return state.installed != InstallState::Same && state.purgeDay &&
               PurgeIsDue(*state.purgeDay, today, *atRiskDays);
    };
    const auto visit = [&](const CacheEntry& entry) {
        if (states)
            state = states->Of(entry.FileName, std::string(entry.StoredPath));
        if (!atRiskDays || atRisk())
            write(entry);
    };
    try {
        if (states) {
            ForEachCachedFile(indexPath, cacheFolder, StoredFileNamingOf(game), visit,
                              UnreadableIndex::Throws);
        } else {
            // The plain form's lines are made while the cache folder is still being read, and
            // written once each stored file is known to be there.
            PreparedLines lines(stdout, kPreparedLinesBudget);
            ForEachCachedFile(
                indexPath, cacheFolder, StoredFileNamingOf(game),
                [&](size_t place, const CacheEntry& entry) {
                    format(entry);
                    return lines.Prepare(place, line);
                },
                [&](size_t place) { lines.WritePrepared(place); },
                [&](size_t place, const CacheEntry& entry) {
                    format(entry);
                    lines.Write(place, line);
                },
                UnreadableIndex::Throws);
        }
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
