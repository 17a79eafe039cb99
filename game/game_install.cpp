#include "game/game_install.h"

#include <algorithm>
#include <optional>

#include "game/cache_folder.h"
#include "game/game_ini.h"
#include "game/game_paths.h"
#include "game/native_install.h"
#include "game/purge_day.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// A System folder holds a few dozen inis; no more are opened to find a game's own.
constexpr size_t kMaxInisLookedAt = 64;
// The engine's templates and the player's settings, which every game of the family keeps: none
// of them names a game.
constexpr std::string_view kNotAGamesIni[] = {"Default.ini", "DefUser.ini", "User.ini",
                                              "Manifest.ini"};

std::optional<std::string> SystemFolderOf(const std::string& base) {
    const std::optional<std::string> system = FindEntryNoCase(base, "System");
    if (!system || !FolderExists(base + *system))
        return std::nullopt;
    return base + *system + kPathSeparator;
}

std::optional<std::string> FileIn(const std::string& folder, std::string_view name) {
    const std::optional<std::string> found = FindEntryNoCase(folder, name);
    if (!found || !FileExists(folder + *found))
        return std::nullopt;
    return folder + *found;
}

// The folder `relative` names, taken from `base`'s System folder ("../Cache" is base's Cache),
// each part in the letter case it has on disk; nullopt when it leaves `base`, is absolute or
// holds odd parts.
std::optional<std::string> FolderFromSystem(const std::string& base, std::string_view relative) {
    const std::optional<std::vector<std::string>> parts =
        relative.empty() ? std::nullopt : PartsBelowGame(relative);
    if (!parts || parts->empty())
        return std::nullopt;  // the game folder itself holds no cache
    std::string folder = base;
    for (const std::string& part : *parts) {
        const std::optional<std::string> found = FindEntryNoCase(folder, part);
        folder += (found ? *found : part) + kPathSeparator;
    }
    return folder;
}

std::string ExtensionFrom(std::string_view cacheExt, std::string_view usual) {
    const bool plain = cacheExt.size() >= 2 && cacheExt.size() <= 16 && cacheExt.front() == '.' &&
                       std::all_of(cacheExt.begin() + 1, cacheExt.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_';
                       });
    return std::string(plain ? cacheExt : usual);
}

// Where a game that reads its ini keeps its cache below `base` (a game folder or a home).
std::string CacheFolderFrom(const std::string& base, const std::optional<GameIniSettings>& ini) {
    if (ini && !ini->cachePath.empty()) {
        if (std::optional<std::string> folder = FolderFromSystem(base, ini->cachePath))
            return *folder;
    }
    return CacheFolderOf(base);
}

bool HoldsIndex(const std::string& cacheFolder) {
    return FileExists(CacheIndexOf(cacheFolder));
}

// A game its own ini describes: the first ini of the System folder (in name order, past the
// engine's own) with a [Core.System] section naming CachePath.
struct OwnIniGame {
    std::string name;
    std::string ini;
};
std::optional<OwnIniGame> FindOwnIniGame(const std::string& systemFolder) {
    size_t looked = 0;
    for (const std::string& entry : FolderEntryNames(systemFolder)) {
        const std::string_view extension = ExtensionIn(entry);
        if (!EqualsAsciiNoCase(extension, ".ini") || entry.size() == extension.size())
            continue;
        if (std::any_of(std::begin(kNotAGamesIni), std::end(kNotAGamesIni),
                        [&](std::string_view name) { return EqualsAsciiNoCase(entry, name); })) {
            continue;
        }
        if (++looked > kMaxInisLookedAt)
            break;
        const std::optional<GameIniSettings> ini = ReadGameIni(systemFolder + entry);
        if (ini && !ini->cachePath.empty())
            return OwnIniGame{entry.substr(0, entry.size() - extension.size()),
                              systemFolder + entry};
    }
    return std::nullopt;
}

// PurgeCacheDays as the game finds it, from the first of these inis that sets it: the home's
// whose cache is read, each native home's, then the game folder's `folderIni`. `read` is the
// install's own ini when it has been read already.
std::optional<int> PurgeCacheDaysOf(const GameInstall& install, const std::string& folderIni,
                                    const GameIniSettings* read) {
    std::vector<std::string> inis;
    if (install.settingsIni != folderIni)
        inis.push_back(install.settingsIni);
    for (const std::string& home :
         install.game ? NativeHomeFolders(*install.game) : std::vector<std::string>()) {
        const std::optional<std::string> system = SystemFolderOf(home);
        std::optional<std::string> ini =
            system ? FileIn(*system, install.game->iniName) : std::nullopt;
        if (ini && std::find(inis.begin(), inis.end(), *ini) == inis.end())
            inis.push_back(std::move(*ini));
    }
    if (!folderIni.empty())
        inis.push_back(folderIni);
    for (const std::string& path : inis) {
        const std::optional<GameIniSettings> ini =
            read && path == install.settingsIni ? *read : ReadGameIni(path);
        if (ini && !ini->purgeCacheDays.empty())
            return PurgeCacheDaysFrom(ini->purgeCacheDays);
    }
    return std::nullopt;
}

}  // namespace

GameInstall DescribeGameFolder(const std::string& gameFolder, const GameDescription* expected) {
    GameInstall install;
    install.folder = IncludeTrailingSlash(gameFolder);
    const std::optional<std::string> system = SystemFolderOf(install.folder);
    std::string iniName;
    if (system) {
        // The ini tells the game even where it cannot be read: its settings are then the
        // table's. The folder is listed once for all the games' names.
        const FolderListing listing(*system);
        for (const GameDescription& game : GameFamily()) {
            if (std::optional<std::string> ini = listing.FindNoCase(game.iniName)) {
                install.game = &game;
                install.settingsIni = *system + *ini;
                break;
            }
        }
        if (!install.game && expected)
            install.game = expected;
        if (!install.game) {
            if (std::optional<OwnIniGame> own = FindOwnIniGame(*system)) {
                install.name = own->name;
                install.settingsIni = own->ini;
            }
        }
    }
    if (!install.game && install.settingsIni.empty())
        install.game = &FallbackGame();
    if (install.game) {
        install.name = install.game->name;
        iniName = install.game->iniName;
        install.cacheExtension = install.game->cacheExtension;
    }
    const bool readsIni = !install.game || install.game->readsOwnIni;
    const std::span<const ContentRoute> table =
        install.game ? install.game->routes : std::span<const ContentRoute>();

    const std::string folderIni = install.settingsIni;
    std::optional<GameIniSettings> ini;
    if (readsIni && !install.settingsIni.empty())
        ini = ReadGameIni(install.settingsIni);
    install.cacheFolder =
        readsIni ? CacheFolderFrom(install.folder, ini) : CacheFolderOf(install.folder);
    if (!HoldsIndex(install.cacheFolder) && system && install.game) {
        for (const std::string& home : NativeHomeFolders(*install.game)) {
            const std::optional<std::string> homeSystem = SystemFolderOf(home);
            const std::optional<std::string> homeIni =
                homeSystem ? FileIn(*homeSystem, iniName) : std::nullopt;
            std::optional<GameIniSettings> homeSettings;
            if (readsIni && homeIni)
                homeSettings = ReadGameIni(*homeIni);
            const std::string cache =
                readsIni ? CacheFolderFrom(home, homeSettings) : CacheFolderOf(home);
            if (!HoldsIndex(cache))
                continue;
            install.cacheFolder = cache;
            if (homeIni) {
                install.settingsIni = *homeIni;
                ini = std::move(homeSettings);
            }
            break;
        }
    }
    install.purgeCacheDays =
        PurgeCacheDaysOf(install, folderIni, readsIni && ini ? &*ini : nullptr);
    if (readsIni && ini) {
        install.cacheExtension = ExtensionFrom(ini->cacheExt, install.cacheExtension);
        install.routing = RoutingFromPaths(
            std::vector<std::string_view>(ini->paths.begin(), ini->paths.end()), table);
    } else {
        install.routing = ContentRouting(table);
    }
    return install;
}

}  // namespace varnhold
