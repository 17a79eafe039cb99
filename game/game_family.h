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

// The stored files' extension of every game of the family unless its ini says otherwise.
inline constexpr std::string_view kUsualCacheExtension = ".uxx";

struct GameDescription {
    // As shown ("Unreal Tournament 2004"); the caption over the window's folder field is the
    // name and " Directory".
    std::string_view name{};
    std::string_view iniName{};  // the game's own ini in its System folder: "UT2004.ini"
    // Its keys below HKEY_LOCAL_MACHINE\Software\Unreal Technology\Installed Apps, each with the
    // value "Folder", in the order they are tried.
    std::span<const std::string_view> registryKeys{};
    // The native Linux game's homes below the user's home folder (".ut2004"), where it keeps its
    // cache, its own ini and its log.
    std::span<const std::string_view> homes{};
    // The native game's log in a home's System folder, whose "Base directory:" line names the
    // game folder; "" when it writes none.
    std::string_view logName{};
    // The places a native game is usually installed, in the order they are tried; "~/" starts one
    // below the user's home folder.
    std::span<const std::string_view> installPlaces{};
    // Where each kind of file goes when the game's ini names no Paths, and always for a game
    // that does not read its ini (readsOwnIni).
    std::span<const ContentRoute> routes{};
    // Whether the game's own ini tells its cache folder (CachePath), the stored files' extension
    // (CacheExt) and its routing (Paths). A game that does not is known by heart: its cache is
    // "Cache" with stored files ending in cacheExtension, and its routing is its table, whatever
    // its ini says.
    bool readsOwnIni = true;
    // The stored files' extension where the ini names none, or is not read.
    std::string_view cacheExtension = kUsualCacheExtension;
    // Whether an index key may be a GUID and a number ("41DC369D43B02F6411CE75B26A5C4022-1"),
    // naming the GUID's stored file, as the later games write their index.
    bool numberedIndexKeys = true;
    // Whether a "Folder" value of another type under the game's key is an error the search at
    // start raises (and the window shows), as it has always been for the first game Varnhold
    // served; for the others such a value is passed over.
    bool wrongFolderValueRaises = false;
    // The compressed form its clients download from a redirect server, named as the export
    // formats' table names it (formats/export_formats.h): "uz" for the engine's first
    // generation, "uz2" for the second.
    std::string_view redirectFormat = "uz2";
};

// Every game of the table, in the order they are looked for.
std::span<const GameDescription> GameFamily();

// The row of the game called `name` (as GameDescription::name), or none.
const GameDescription* FindGame(std::string_view name);

// The game a folder is taken for when nothing in it tells which (no game's ini, no ini that
// describes a cache), and the game the window serves before any folder is known: the table's
// first row.
const GameDescription& FallbackGame();

}  // namespace varnhold
