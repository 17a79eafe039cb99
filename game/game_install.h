#pragma once

#include <optional>
#include <string>

#include "game/content_routing.h"
#include "game/game_family.h"

namespace varnhold {

// What a game folder holds: which game of the family, where its cache is, what its stored files
// end in, and which content folder takes each kind of file.
struct GameInstall {
    const GameDescription* game = nullptr;  // its row; none for a game only its own ini describes
    std::string name;                       // "Unreal Tournament 2004", or the ini's name
    std::string folder;                     // the game folder, ending with the path separator
    std::string cacheFolder;                // ending with the path separator
    std::string cacheExtension{kUsualCacheExtension};  // of the stored files, with its "."
    ContentRouting routing;
    std::string settingsIni;  // the ini that counts for this install; "" when it has none
    // PurgeCacheDays (see PurgeCacheDaysFrom) as the game finds it: from a native home's ini
    // first (the home whose cache is read, then each in order), else the game folder's. None
    // when no readable ini sets it, or it is 0 or no sound number.
    std::optional<int> purgeCacheDays;
};

// Which game `gameFolder` holds, from the ini its System folder keeps (any letter case): the
// first game of the table whose ini is there. Without one, `expected` (the game the folder was
// found as, if any); else a game that its own ini describes (an ini with [Core.System] naming
// CachePath, named after the ini); else the FallbackGame, as a folder Varnhold knows nothing
// about has always been taken.
//
// Its cache: the game folder's own (CachePath of its ini, else "Cache") when that holds an
// index; otherwise, for a game folder (one that holds System), the cache of the first of the
// game's native homes that holds one (the native Linux games keep it there; a home's own ini,
// home/System/NAME.ini, counts before the game folder's); otherwise the game folder's own.
// Routing: the ini's Paths (that same ini: the home's, when its cache is used), else the row's
// table; a game that does not read its own ini (GameDescription::readsOwnIni) always by its
// table, with the row's cache extension. A CachePath, CacheExt or Paths line that is odd, or
// leads out of its folder, is passed over for the table's or the row's value.
GameInstall DescribeGameFolder(const std::string& gameFolder,
                               const GameDescription* expected = nullptr);

}  // namespace varnhold
