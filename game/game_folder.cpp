#include "game/game_folder.h"

#include "platform/registry/machine_registry.h"

namespace varnhold {

std::string InstalledAppsKey(std::string_view name) {
    return "Unreal Technology\\Installed Apps\\" + std::string(name);
}

std::string GameFolderValueFrom(const WineRegistryFile& systemReg) {
    return ReadMachineString(systemReg, InstalledAppsKey(UnrealTournament().registryKeys[0]),
                             "Folder");
}

std::optional<std::string> LocateGameFolder() {
    std::optional<FoundGame> found = LocateGame();
    if (!found)
        return std::nullopt;
    return std::move(found->folder);
}

std::vector<std::string> FoundGameFolders::Folders() const {
    std::vector<std::string> folders;
    for (const FoundGame& install : installs)
        folders.push_back(install.folder);
    return folders;
}

}  // namespace varnhold
