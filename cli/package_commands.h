#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "cli/commands.h"
#include "cli/name_match.h"
#include "formats/package_contents.h"
#include "game/game_install.h"

namespace varnhold {

// A NAME given to info, deps or preview is a cached file's name or its package's name
// ("CTF-Face.unr" or "CTF-Face"), with the wildcards and case rules of install.
Selection SelectPackages(const CacheCatalog& catalog, const std::vector<std::string>& patterns);
// Says on standard error which NAMEs matched nothing, each with the cached names closest to it;
// true when any did.
bool ReportUnmatched(const CacheCatalog& catalog, const Selection& selection);

// info, check and deps: what the cached packages' own headers say. Each returns the exit
// status; output goes to standard output, messages to standard error.
int RunInfo(const std::optional<std::string>& game, const std::vector<std::string>& names,
            bool json);
int RunCheck(const std::optional<std::string>& game, bool json);
int RunDeps(const std::optional<std::string>& game, const std::vector<std::string>& names,
            bool json);

// preview: for each cached file `names` match, a PNG file in `folder` (made when missing; never
// inside a game's cache) named after it with ".png" for its extension: a map's screenshot, or a
// contact sheet of another package's textures. Why a file has none goes to standard error.
int RunPreview(const std::optional<std::string>& game, const std::vector<std::string>& names,
               const std::string& folder, Overwrite overwrite);

// What install --with-deps adds to the files it was asked for.
struct DependencyPlan {
    std::vector<const CacheEntry*> install;  // cached packages needed that the game lacks
    std::vector<std::string> missing;        // needed packages neither cached nor installed
    bool failed = false;                     // something was missing or could not be read
};

// The cached packages `chosen` need, through one another, that the game does not have: not
// at their Install destination, or only as another version or a damaged file there (which
// the install then replaces only as its --overwrite says). The packages the game has are left
// out. Warns on standard error of a chosen or needed package whose header cannot be read.
DependencyPlan PlanDependencies(const CacheCatalog& catalog,
                                const std::vector<const CacheEntry*>& chosen,
                                const GameInstall& game);

}  // namespace varnhold
