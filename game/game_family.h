#pragma once

#include <span>
#include <string_view>

namespace varnhold {

// The games of the engine family that Varnhold serves, as data: one row a game, which the code
// that finds a game, reads its cache and routes its files asks. A game that is not in the table
// but describes its cache in its own ini is served too (see DescribeGameFolder).

// A kind of file and the content folder the game keeps it in: ".unr" in "Maps".
struct ContentRoute {
    std::string_view extension;  // with its ".", lower case
    std::string_view folder;     // as the game ships it
};

struct GameDescription {
    std::string_view name;     // as shown: "Unreal Tournament 2004"
    std::string_view iniName;  // the game's own ini in its System folder: "UT2004.ini"
    // Its keys below HKEY_LOCAL_MACHINE\Software\Unreal Technology\Installed Apps, each with the
    // value "Folder", in the order they are tried.
    std::span<const std::string_view> registryKeys;
    // The native Linux game's homes below the user's home folder (".ut2004"), where it keeps its
    // cache, its own ini and its log.
    std::span<const std::string_view> homes;
    // The native game's log in a home's System folder, whose "Base directory:" line names the
    // game folder; "" when it writes none.
    std::string_view logName;
    // The places a native game is usually installed, in the order they are tried; "~/" starts one
    // below the user's home folder.
    std::span<const std::string_view> installPlaces;
    // Where each kind of file goes when the game's ini names no Paths, and always for a game
    // that does not read its ini (readsOwnIni).
    std::span<const ContentRoute> routes;
    // False for Unreal Tournament, which Varnhold knows by heart: its cache is "Cache" with
    // stored files ending ".uxx", and its routing is its table, whatever its ini says. Every
    // other game's ini tells its cache folder (CachePath), the stored files' extension
    // (CacheExt) and its routing (Paths).
    bool readsOwnIni = true;
    // The compressed form its clients download from a redirect server, named as the export
    // formats' table names it (formats/export_formats.h): "uz" for the engine's first
    // generation, "uz2" for the second.
    std::string_view redirectFormat = "uz2";
};

// Every game of the table, in the order they are looked for: Unreal Tournament first.
std::span<const GameDescription> GameFamily();

// The table's first row.
const GameDescription& UnrealTournament();

}  // namespace varnhold
