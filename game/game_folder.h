#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_family.h"

namespace varnhold {

class WineRegistryFile;

// Where the games are installed: the folder each game's installer recorded in the registry
// (Windows', or a Wine prefix's on Linux), else a native Linux install.

// A game's key below HKEY_LOCAL_MACHINE\Software, where its installer records value "Folder":
// "Unreal Technology\Installed Apps\" and the key's name.
std::string InstalledAppsKey(std::string_view name);

// The text of the registry value "Folder" of the game's first key (as a 32-bit program sees
// it; see MachineRegistry), unexpanded and up to its first NUL; "" when the key or value is
// missing or the value is empty. A value of another type that holds data raises
// RegistryError("Invalid data type for 'Folder'").
// On Linux this reads the registry of the user's Wine prefix (see WinePrefixFolder).
std::string GameFolderRegistryValue(const GameDescription& game);

// The same value read from a parsed system.reg of a Wine prefix.
std::string GameFolderValueFrom(const WineRegistryFile& systemReg, const GameDescription& game);

// An install found: its folder, ending in the path separator, and the game it was found as.
struct FoundGame {
    std::string folder;
    const GameDescription* game = nullptr;
};

// The first install found at start: each game of the table in its order, each looked for in
// the places its system offers (install_places.h): on Windows the registry; on Linux the user's
// Wine prefix's registry, then a native install (its homes' logs, its usual places), then the
// other Wine prefixes (WinePrefixes). nullopt when there is none. A "Folder" value of another
// type where the system's own records are kept (Windows' registry, the user's Wine prefix) is
// raised for a game whose row says so (GameDescription::wrongFolderValueRaises), before anything
// else is looked for; any other wrong value is passed over.
std::optional<FoundGame> LocateGame();

// Every install found, in LocateGame's order, each folder once (see WithoutDuplicateFolders). A
// registry value that cannot be read does not stop the search: the first such error's message
// is kept in `registryError`.
struct FoundGameFolders {
    std::vector<FoundGame> installs;
    std::string registryError;
    std::vector<std::string> Folders() const;
};
FoundGameFolders FindAllGameFolders();

}  // namespace varnhold
