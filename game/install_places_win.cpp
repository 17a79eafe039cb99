#include "game/game_folder.h"
#include "game/install_places.h"
#include "platform/files/file_system.h"
#include "platform/registry/machine_registry.h"

namespace varnhold {

// On Windows the one place is the registry, where each game's installer records it.
struct InstallPlaces::Kept {
    std::unique_ptr<MachineRegistry> registry = SystemRegistry();
};

InstallPlaces::InstallPlaces() : kept_(std::make_unique<Kept>()) {}
InstallPlaces::~InstallPlaces() = default;

bool InstallPlaces::ForEach(const GameDescription&,
                            const std::function<bool(const InstallPlace&)>& look) {
    InstallPlace place;
    place.registry = kept_->registry.get();
    place.own = true;
    // The folder as the registry gives it, so the window shows C:\Games\UT\ as recorded.
    place.localFolder = [](const std::string& value) -> std::optional<std::string> {
        std::string folder = IncludeTrailingSlash(value);
        if (!FolderExists(folder))
            return std::nullopt;
        return folder;
    };
    return look(place);
}

std::string GameFolderRegistryValue(const GameDescription& game) {
    return SystemRegistry()->ReadString(InstalledAppsKey(game.registryKeys[0]), "Folder");
}

}  // namespace varnhold
