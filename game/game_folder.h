#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

class WineRegistryFile;

// Where the game is installed: the folder its installer recorded in the registry (Windows, or
// a Wine prefix on Linux), else a native Linux install.

// The game's key below HKEY_LOCAL_MACHINE\Software, where its installer records value "Folder".
inline constexpr std::string_view kGameRegistryKey =
    "Unreal Technology\\Installed Apps\\UnrealTournament";

// The text of the registry value "Folder" of the game's key (as a 32-bit program sees it; see
// MachineRegistry), unexpanded and up to its first NUL; "" when the key or value is missing or
// the value is empty. A value of another type that holds data raises
// RegistryError("Invalid data type for 'Folder'").
// On Linux this reads the registry of the user's Wine prefix (see WinePrefixFolder).
std::string GameFolderRegistryValue();

// The same value read from a parsed system.reg of a Wine prefix.
std::string GameFolderValueFrom(const WineRegistryFile& systemReg);

#ifndef _WIN32
// The registry value of the Wine prefix turned into an existing local folder, ending in "/";
// nullopt when there is none. Raises what GameFolderRegistryValue raises.
std::optional<std::string> LocateWineGameFolder();
#endif

// The game folder found at start, ending in "/": the registry first (on Linux the Wine
// prefix's); without a folder there, a native install (LocateNativeGameFolder). nullopt when
// there is none. Raises what GameFolderRegistryValue raises, before any native install is
// looked for.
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
