#include "game/game_folder.h"
#include "platform/files/file_system.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

namespace {

// Each game of the table in its order, through its keys in the registry: the one place its
// installer records it on Windows. `visit` answers whether to go on. With `raiseFirst`, a
// wrong value of Unreal Tournament's key is raised; every other error's message is kept in
// `error` (the first only).
template <typename Visit>
void SearchGames(bool raiseFirst, std::string& error, const Visit& visit) {
    const std::unique_ptr<MachineRegistry> registry = SystemRegistry();
    for (const GameDescription& game : GameFamily()) {
        for (const std::string_view key : game.registryKeys) {
            std::string value;
            try {
                value = registry->ReadString(InstalledAppsKey(key), "Folder");
            } catch (const RegistryError& failure) {
                if (raiseFirst && &game == &UnrealTournament())
                    throw;
                if (error.empty())
                    error = failure.what();
                continue;
            }
            if (value.empty())
                continue;
            // The folder as the registry gives it, so the window shows C:\Games\UT\ as recorded.
            std::string folder = IncludeTrailingSlash(value);
            if (FolderExists(folder) && !visit(FoundGame{std::move(folder), &game}))
                return;
        }
    }
}

}  // namespace

std::string GameFolderRegistryValue() {
    return SystemRegistry()->ReadString(InstalledAppsKey(UnrealTournament().registryKeys[0]),
                                        "Folder");
}

std::optional<FoundGame> LocateGame() {
    std::optional<FoundGame> first;
    std::string ignored;
    SearchGames(true, ignored, [&](FoundGame found) {
        first = std::move(found);
        return false;
    });
    return first;
}

FoundGameFolders FindAllGameFolders() {
    FoundGameFolders found;
    SearchGames(false, found.registryError, [&](FoundGame install) {
        // One folder recorded for two games is given once, for the first.
        for (const FoundGame& earlier : found.installs) {
            if (FileSystemCaseKey(earlier.folder) == FileSystemCaseKey(install.folder))
                return true;
        }
        found.installs.push_back(std::move(install));
        return true;
    });
    return found;
}

}  // namespace varnhold
