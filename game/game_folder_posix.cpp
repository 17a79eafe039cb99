#include "game/game_folder.h"

#include "game/native_install.h"
#include "game/wine_prefix.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

std::string GameFolderRegistryValue() {
    return WinePrefixRegistry(WinePrefixFolder())->ReadString(kGameRegistryKey, "Folder");
}

std::optional<std::string> LocateWineGameFolder() {
    const std::string value = GameFolderRegistryValue();
    if (value.empty())
        return std::nullopt;
    return LocalFolderForWindowsPath(WinePrefixFolder(), value);
}

std::optional<std::string> LocateGameFolder() {
    if (std::optional<std::string> wine = LocateWineGameFolder())
        return wine;
    return LocateNativeGameFolder();
}

FoundGameFolders FindAllGameFolders() {
    FoundGameFolders found;
    try {
        if (const std::optional<std::string> wine = LocateWineGameFolder())
            found.folders.push_back(*wine);
    } catch (const RegistryError& error) {
        found.registryError = error.what();
    }
    for (std::string& folder : NativeGameFolders())
        found.folders.push_back(std::move(folder));
    found.folders = WithoutDuplicateFolders(found.folders);
    return found;
}

}  // namespace varnhold
