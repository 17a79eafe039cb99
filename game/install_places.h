#pragma once

// The places each system offers to look for a game's installs in, for the one search behind
// LocateGame and FindAllGameFolders (game_folder.cpp): on Windows the registry its installers
// record in; on Linux the user's Wine prefix's registry, then the native installs, then the
// other Wine prefixes' registries. Each system's part is install_places_posix.cpp or
// install_places_win.cpp. Only the search uses it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_family.h"

namespace varnhold {

class MachineRegistry;

// One place: a registry where installers record their games' folders, or folders found
// without a record.
struct InstallPlace {
    const MachineRegistry* registry = nullptr;  // none for `folders`
    // Turns a recorded value into the existing local folder it names, ending in the separator.
    std::function<std::optional<std::string>(const std::string& value)> localFolder;
    // The system's own records (Windows' registry, the user's Wine prefix): the place whose
    // wrong values the search at start raises.
    bool own = false;
    std::vector<std::string> folders;
};

class InstallPlaces {
public:
    InstallPlaces();
    ~InstallPlaces();
    InstallPlaces(const InstallPlaces&) = delete;
    InstallPlaces& operator=(const InstallPlaces&) = delete;

    // Hands `look` each place to look for `game` in, in order, until it answers false; false
    // then. A registry is read once, when a place first needs it, and kept for the other games.
    bool ForEach(const GameDescription& game, const std::function<bool(const InstallPlace&)>& look);

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

}  // namespace varnhold
