#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/install_state.h"
#include "game/game_install.h"

namespace varnhold {

// What a cached file is, beyond its name: whether the game has it installed, whether its
// stored file is sound, and when the game will delete it.
struct CachedFileState {
    InstallState installed = InstallState::No;
    // A file a content folder takes (a package) whose stored file is not sound, as check says:
    // unreadable, not a package, cut short, damaged, or not named after its GUID.
    bool damaged = false;
    std::optional<int32_t> purgeDay;  // the day the game deletes it (see PurgeDayOf)
};

// Works out the states of a game's cached files, one file at a time, each stored file opened
// once: for its time, its header and its GUID. Each content folder is looked at once however
// many files are asked about. One object serves one thread.
class CachedFileStates {
public:
    explicit CachedFileStates(const GameInstall& game);

    // A stored file that cannot be opened (gone meanwhile, a folder, a pipe) is damaged and has
    // no purge day; nothing is ever waited on.
    CachedFileState Of(std::string_view fileName, const std::string& storedPath);
    // In words, what is wrong with the stored file of a damaged file; "" when nothing is.
    std::string ProblemOf(std::string_view fileName, const std::string& storedPath) const;

private:
    ContentRouting routing_;
    std::optional<int> purgeCacheDays_;
    InstallDestinations destinations_;
};

}  // namespace varnhold
