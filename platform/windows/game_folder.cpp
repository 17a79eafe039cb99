#include "game_folder.h"

#include <windows.h>

#include "file_system.h"
#include "platform_error.h"
#include "registry_key.h"

namespace varnhold {

namespace {

constexpr std::string_view kGameKey =
    "Software\\Unreal Technology\\Installed Apps\\UnrealTournament";

}  // namespace

std::string GameFolderRegistryValue() {
    // The game's installer is a 32-bit program, so its key lives in the 32-bit view; a 64-bit
    // installation of the game writes to the 64-bit one.
    for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
        const RegistryKey key(HKEY_LOCAL_MACHINE, kGameKey, view);
        std::string value = key.ReadString("Folder");
        if (!value.empty())
            return value;
    }
    return "";
}

std::optional<std::string> LocateGameFolder() {
    const std::string value = GameFolderRegistryValue();
    if (value.empty())
        return std::nullopt;
    // The folder as the registry gives it, so the window shows C:\Games\UT\ as recorded.
    std::string folder = IncludeTrailingSlash(value);
    if (!FolderExists(folder))
        return std::nullopt;
    return folder;
}

FoundGameFolders FindAllGameFolders() {
    // The registry names one install; there is no other place to look on Windows.
    FoundGameFolders found;
    try {
        if (std::optional<std::string> folder = LocateGameFolder())
            found.folders.push_back(std::move(*folder));
    } catch (const PlatformError& error) {
        found.registryError = error.what();
    }
    return found;
}

}  // namespace varnhold
