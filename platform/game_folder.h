#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnhold {

// The text of the registry value "Folder" of the game's key
// (Software\Unreal Technology\Installed Apps\UnrealTournament under HKEY_LOCAL_MACHINE, as a
// 32-bit program sees it), unexpanded and up to its first NUL; "" when the key or value is
// missing or the value is empty. A value of another type that holds data raises
// PlatformError("Invalid data type for 'Folder'").
// On Linux this reads the registry of the user's Wine prefix (see WinePrefixFolder).
std::string GameFolderRegistryValue();

// The Wine prefix: $WINEPREFIX when set and not empty, else ~/.wine. No trailing "/".
std::string WinePrefixFolder();

// Turns a Windows path such as C:\Games\UT into the local folder it names through the
// prefix's dosdevices links, each part matched without regard to case. nullopt when the path
// has no drive letter, the drive has no link, or a part does not exist. The result ends in "/".
std::optional<std::string> LocalFolderForWindowsPath(const std::string& prefix,
                                                     const std::string& windowsPath);

// The registry value turned into an existing local folder, ending in "/"; nullopt when there
// is none. Raises what GameFolderRegistryValue raises.
std::optional<std::string> LocateWineGameFolder();

// The game folder found at start, ending in "/": the Wine prefix's registry first; without a
// folder there, a native install (LocateNativeGameFolder). nullopt when there is none. Raises
// what GameFolderRegistryValue raises, before any native install is looked for.
std::optional<std::string> LocateGameFolder();

// Every install found, in the order LocateGameFolder tries them (Wine prefix, native homes'
// logs, usual places), each once. A registry that cannot be read does not stop the search: its
// error's message is kept in `registryError`.
struct FoundGameFolders {
    std::vector<std::string> folders;
    std::string registryError;
};
FoundGameFolders FindAllGameFolders();

}  // namespace varnhold
