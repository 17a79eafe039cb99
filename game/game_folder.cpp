#include "game/game_folder.h"

#include "game/install_places.h"
#include "game/native_install.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

namespace {

// Looks for the games in LocateGame's order, handing each install found to a visitor that
// answers whether to go on.
class GameSearch {
public:
    using Visit = std::function<bool(FoundGame)>;

    // `atStart`: the lookup at start, which raises a wrong value where a game's row says so;
    // otherwise every error is kept.
    explicit GameSearch(bool atStart) : atStart_(atStart) {}

    void Run(const Visit& visit) {
        InstallPlaces places;
        for (const GameDescription& game : GameFamily()) {
            const bool more = places.ForEach(game, [&](const InstallPlace& place) {
                return place.registry ? LookInRegistry(place, game, visit)
                                      : LookInFolders(place, game, visit);
            });
            if (!more)
                return;
        }
    }

    const std::string& RegistryError() const { return registryError_; }

private:
    // Each of the game's keys in turn; every one that names an existing folder is an install.
    bool LookInRegistry(const InstallPlace& place, const GameDescription& game,
                        const Visit& visit) {
        for (const std::string_view key : game.registryKeys) {
            std::string value;
            try {
                value = place.registry->ReadString(InstalledAppsKey(key), "Folder");
            } catch (const varnhold::RegistryError& error) {
                if (atStart_ && place.own && game.wrongFolderValueRaises)
                    throw;
                if (registryError_.empty())
                    registryError_ = error.what();
                continue;
            }
            if (value.empty())
                continue;
            if (std::optional<std::string> folder = place.localFolder(value)) {
                if (!visit({std::move(*folder), &game}))
                    return false;
            }
        }
        return true;
    }

    static bool LookInFolders(const InstallPlace& place, const GameDescription& game,
                              const Visit& visit) {
        for (const std::string& folder : place.folders) {
            if (!visit({folder, &game}))
                return false;
        }
        return true;
    }

    bool atStart_;
    std::string registryError_;
};

}  // namespace

std::string InstalledAppsKey(std::string_view name) {
    return "Unreal Technology\\Installed Apps\\" + std::string(name);
}

std::string GameFolderValueFrom(const WineRegistryFile& systemReg, const GameDescription& game) {
    return ReadMachineString(systemReg, InstalledAppsKey(game.registryKeys[0]), "Folder");
}

std::optional<FoundGame> LocateGame() {
    std::optional<FoundGame> first;
    GameSearch(true).Run([&](FoundGame found) {
        first = std::move(found);
        return false;
    });
    return first;
}

FoundGameFolders FindAllGameFolders() {
    FoundGameFolders found;
    GameSearch search(false);
    search.Run([&](FoundGame install) {
        found.installs.push_back(std::move(install));
        return true;
    });
    found.registryError = search.RegistryError();
    // A folder reached twice (through links too, or in another letter case where names are
    // compared so) is given once, in its first place.
    const std::vector<std::string> kept = WithoutDuplicateFolders(found.Folders());
    std::vector<FoundGame> installs;
    size_t next = 0;
    for (FoundGame& install : found.installs) {
        if (next < kept.size() && install.folder == kept[next]) {
            installs.push_back(std::move(install));
            ++next;
        }
    }
    found.installs = std::move(installs);
    return found;
}

std::vector<std::string> FoundGameFolders::Folders() const {
    std::vector<std::string> folders;
    for (const FoundGame& install : installs)
        folders.push_back(install.folder);
    return folders;
}

}  // namespace varnhold
