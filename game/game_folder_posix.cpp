/*
 * Finds installs of the family's games on Linux: for each game in table order, the user's Wine
 * prefix's registry, then native installs, then every other Wine prefix. Each install goes to a
 * visitor, and a false answer stops the whole search at once. Within one search, each prefix's
 * registry and the list of other prefixes are loaded once, when first needed.
 */
#include <functional>
#include <map>
#include <memory>

#include "game/game_folder.h"
#include "game/native_install.h"
#include "game/wine_prefix.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"

namespace varnhold {

namespace {

// Looks for the games in LocateGame's order, handing each install found to a visitor that
// answers whether to go on. Each prefix's registry is read once, when it is first asked.
class GameSearch {
public:
    // With `raiseFirst`, a wrong value of Unreal Tournament's key in the user's prefix is
    // raised, as the lookup at start has always done; every other error is kept.
    explicit GameSearch(bool raiseFirst) : raiseFirst_(raiseFirst) {}

    void Run(const std::function<bool(const FoundGame&)>& visit) {
        const std::string userPrefix = WinePrefixFolder();
        for (const GameDescription& game : GameFamily()) {
            // Only the row UnrealTournament() returns, looked up in the user's prefix, may raise a
            // wrong Folder value; other prefixes always pass false.
            const bool first = &game == &UnrealTournament();
            if (!VisitPrefix(userPrefix, game, first && raiseFirst_, visit))
                return;
            for (std::string& folder : NativeGameFolders(game)) {
                if (!visit({std::move(folder), &game}))
                    return;
            }
            for (const std::string& prefix : OtherPrefixes(userPrefix)) {
                if (!VisitPrefix(prefix, game, false, visit))
                    return;
            }
        }
    }

    const std::string& RegistryError() const { return registryError_; }

private:
    bool VisitPrefix(const std::string& prefix, const GameDescription& game, bool raise,
                     const std::function<bool(const FoundGame&)>& visit) {
        // Keys are tried in the row's order, but the first one that maps to a local folder ends
        // the loop, so a prefix yields at most one install per game.
        for (const std::string_view key : game.registryKeys) {
            std::string value;
            try {
                value = RegistryOf(prefix).ReadString(InstalledAppsKey(key), "Folder");
            } catch (const varnhold::RegistryError& error) {
                if (raise)
                    throw;
                // Only the first error's message is kept, whichever prefix it came from.
                if (registryError_.empty())
                    registryError_ = error.what();
                continue;
            }
            if (value.empty())
                continue;
            if (std::optional<std::string> folder = LocalFolderForWindowsPath(prefix, value))
                return visit({std::move(*folder), &game});
        }
        return true;
    }

    const MachineRegistry& RegistryOf(const std::string& prefix) {
        // operator[] inserts an empty pointer for a new prefix, which the next line fills, so each
        // prefix's registry is parsed once per search.
        std::unique_ptr<MachineRegistry>& registry = registries_[prefix];
        if (!registry)
            registry = WinePrefixRegistry(prefix);
        return *registry;
    }

    const std::vector<std::string>& OtherPrefixes(const std::string& userPrefix) {
        if (!otherPrefixes_) {
            // Emplacing first marks the list as built even when it stays empty, so WinePrefixes is
            // called once.
            otherPrefixes_.emplace();
            for (std::string& prefix : WinePrefixes()) {
                if (prefix != userPrefix)
                    otherPrefixes_->push_back(std::move(prefix));
            }
        }
        return *otherPrefixes_;
    }

    bool raiseFirst_;
    std::string registryError_;
    std::map<std::string, std::unique_ptr<MachineRegistry>> registries_;
    std::optional<std::vector<std::string>> otherPrefixes_;
};

}  // namespace

// Reads only the user's prefix, for the first key of the row UnrealTournament() returns.
std::string GameFolderRegistryValue() {
    return WinePrefixRegistry(WinePrefixFolder())
        ->ReadString(InstalledAppsKey(UnrealTournament().registryKeys[0]), "Folder");
}

std::optional<std::string> LocateWineGameFolder() {
    const std::string value = GameFolderRegistryValue();
    if (value.empty())
        return std::nullopt;
    return LocalFolderForWindowsPath(WinePrefixFolder(), value);
}

std::optional<FoundGame> LocateGame() {
    std::optional<FoundGame> first;
    // Returning false stops the search after the first install, so later prefixes and games are
    // never read.
    GameSearch(true).Run([&](const FoundGame& found) {
        first = found;
        return false;
    });
    return first;
}

FoundGameFolders FindAllGameFolders() {
    FoundGameFolders found;
    GameSearch search(false);
    search.Run([&](const FoundGame& install) {
        found.installs.push_back(install);
        return true;
    });
    found.registryError = search.RegistryError();
    // A folder reached twice (through links too) is given once, in its first place.
    const std::vector<std::string> kept = WithoutDuplicateFolders(found.Folders());
    std::vector<FoundGame> installs;
    // Each install is kept only when it equals the next survivor in kept, so the survivors must
    // come in their first-seen order: installs A, A, B with kept A, B keep the first A, skip the
    // second, then keep B.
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

}  // namespace varnhold
