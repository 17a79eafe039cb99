/*
 * Lists where on a posix system one game's installs may be found: the user's Wine prefix registry,
 * then the native folders, then every other Wine prefix's registry. Kept holds the state shared
 * across games: the user prefix, each prefix's registry (made on first use and kept by prefix),
 * and the other prefixes, listed once. A place's registry points into that map, so it stays usable
 * only while its InstallPlaces lives.
 */
#include <map>

#include "game/game_folder.h"
#include "game/install_places.h"
#include "game/native_install.h"
#include "game/wine_prefix.h"
#include "platform/registry/machine_registry.h"

namespace varnhold {

namespace {
const std::vector<std::string> kNoPrefixes;
}  // namespace

struct InstallPlaces::Kept {
    std::string userPrefix = WinePrefixFolder();
    std::map<std::string, std::unique_ptr<MachineRegistry>> registries;  // by prefix
    std::optional<std::vector<std::string>> otherPrefixes;               // listed when first needed

    const MachineRegistry& RegistryOf(const std::string& prefix) {
        // A new prefix gets an empty slot here, which is filled once; later games reuse it.
        std::unique_ptr<MachineRegistry>& registry = registries[prefix];
        if (!registry)
            registry = WinePrefixRegistry(prefix);
        return *registry;
    }

    const std::vector<std::string>& OtherPrefixes() {
        if (!otherPrefixes) {
            otherPrefixes.emplace();
            // The user's prefix is skipped, as ForEach looks there first.
            for (std::string& prefix : WinePrefixes()) {
                if (prefix != userPrefix)
                    otherPrefixes->push_back(std::move(prefix));
            }
        }
        return *otherPrefixes;
    }

    InstallPlace Prefix(const std::string& prefix, bool own) {
        InstallPlace place;
        place.registry = &RegistryOf(prefix);
        place.localFolder = [prefix](const std::string& value) {
            return LocalFolderForWindowsPath(prefix, value);
        };
        place.own = own;
        return place;
    }
};

InstallPlaces::InstallPlaces() : kept_(std::make_unique<Kept>()) {}
InstallPlaces::~InstallPlaces() = default;

bool InstallPlaces::ForEach(const GameDescription& game,
                            const std::function<bool(const InstallPlace&)>& look) {
    // A prefix's registry is read only for a game that has keys to look up in it.
    const bool recorded = !game.registryKeys.empty();
    if (recorded && !look(kept_->Prefix(kept_->userPrefix, true)))
        return false;
    InstallPlace native;
    native.folders = NativeGameFolders(game);
    if (!look(native))
        return false;
    // Without keys, only the native place is offered.
    for (const std::string& prefix : recorded ? kept_->OtherPrefixes() : kNoPrefixes) {
        if (!look(kept_->Prefix(prefix, false)))
            return false;
    }
    return true;
}

std::string GameFolderRegistryValue(const GameDescription& game) {
    // Reads the user prefix's registry afresh, under the game's first key.
    return WinePrefixRegistry(WinePrefixFolder())
        ->ReadString(InstalledAppsKey(game.registryKeys[0]), "Folder");
}

}  // namespace varnhold
