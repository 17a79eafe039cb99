#include "game/game_folder.h"

#include "platform/files/file_system.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

std::string GameFolderRegistryValue() {
    return SystemRegistry()->ReadString(kGameRegistryKey, "Folder");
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
    } catch (const RegistryError& error) {
        found.registryError = error.what();
    }
    return found;
}

}  // namespace varnhold
