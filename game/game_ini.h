#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnhold {

// What a game's own ini (System/UT2004.ini, ...) says in [Core.System] about where its files
// are, as written: the reader checks nothing but the file. Missing settings are "". As the game
// reads it, a [Core.System] that appears again adds to the first: its lines count too, and a
// setting it sets again takes its value there (within one section, a setting's first line).
struct GameIniSettings {
    bool hasCoreSystem = false;  // the file has a [Core.System] section with a line in it
    std::string cachePath;       // CachePath, relative to the System folder: "../Cache"
    std::string cacheExt;        // CacheExt: ".uxx"
    std::string purgeCacheDays;  // PurgeCacheDays
    // Each Paths= (or Paths[N]=) line's value, in file order, at most kMaxPathsLines of them.
    std::vector<std::string> paths;
};

// A game's ini is a few dozen kilobytes; a larger file is not taken for one.
inline constexpr size_t kGameIniLimit = 4u << 20;

// The settings of the ini at `path`; nullopt when it is missing, not a regular file (never
// waited on), unreadable or over kGameIniLimit.
std::optional<GameIniSettings> ReadGameIni(const std::string& path);

}  // namespace varnhold
