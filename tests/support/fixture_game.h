#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/stored_file_lookup.h"
#include "game/content_routing.h"
#include "game/game_family.h"

namespace varnhold::test {

// Unreal Tournament's row of the game table, its routing, and how its stored files are named
// (KEY.uxx, keys without GUID numbers): what the fixtures below are laid out as.
const GameDescription& UnrealTournament();
const ContentRouting& UnrealTournamentRouting();
StoredFileNaming UnrealTournamentNaming();

// The folder the search at start finds first (LocateGame's), or nullopt.
std::optional<std::string> LocatedGameFolder();

// One cached file of a fixture game: its key in the index, its real name, its bytes.
struct CachedFile {
    std::string key;
    std::string name;
    std::string bytes;
};

// Makes a game folder as the game lays it out: Cache/cache.ini listing `files` in order, their
// stored files Cache/KEY.uxx, and the content folders Maps, Textures, Music, Sounds, System.
// Returns the cache folder ("<game>/Cache/").
std::string MakeGameFolder(const std::string& gameFolder, const std::vector<CachedFile>& files,
                           bool withContentFolders = true);

// The games' installers' records, where this system's lookup reads them. On Linux, a Wine
// prefix; on Windows the machine's own registry stands for the prefix's system.reg (under Wine,
// the throwaway prefix the Windows tests run in; see tools/run-wine-tests.sh), "C:\" in a
// value stands for `driveRoot`, and what was recorded is removed again after each GoogleTest
// test (Qt Tests call ClearRecordedGames themselves).

// Makes a Wine prefix whose system.reg holds `valueLine` (such as
// "\"Folder\"=\"C:\\\\Games\\\\UT\"", in the file's own notation) under Unreal Tournament's key in
// the plain (64-bit) view, and whose drive c: leads to driveRoot. On Windows: every game's key
// is removed first, then the value written.
void MakeWinePrefix(const std::string& prefix, const std::string& driveRoot,
                    const std::string& valueLine);

// Adds a key below Software\Unreal Technology\Installed Apps (such as "UT2004") holding
// `valueLine` to the prefix's system.reg, in the 32-bit view as a 64-bit prefix keeps it.
void AddInstalledApp(const std::string& prefix, const std::string& keyName,
                     const std::string& valueLine);

// The text a value recorded as `text` (such as "C:\\Games\\UT") reads as: on Windows with a
// leading "C:" standing for `driveRoot`, on Linux as it is.
std::string RecordedText(const std::string& driveRoot, const std::string& text);

// Forgets every game recorded: on Windows removes every game's key (below Software\Unreal
// Technology) from the machine's and the user's registry, in both views; on Linux nothing, as
// each prefix holds its own records and a test names the one a program reads.
void ClearRecordedGames();

// The folder the lookup finds for a game recorded as "C:\" + `onDriveC` (such as "Games\\UT")
// on a prefix's drive `driveRoot`: on Linux the local folder, links resolved, ending in "/"; on
// Windows the recorded text ending in "\\".
std::string FoundOnDriveC(const std::string& driveRoot, const std::string& onDriveC);

// Writes a game's own ini, SYSTEM/NAME, with a [Core.System] section of `lines` (such as
// "CachePath=../Cache") between other sections, as the game writes it.
void WriteGameIni(const std::string& systemFolder, const std::string& name,
                  const std::vector<std::string>& lines);

// Sets WINEPREFIX for the life of the object, then puts back what was there.
class ScopedWinePrefix {
public:
    explicit ScopedWinePrefix(const std::string& prefix);
    ~ScopedWinePrefix();
    ScopedWinePrefix(const ScopedWinePrefix&) = delete;
    ScopedWinePrefix& operator=(const ScopedWinePrefix&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// Writes the native game's log in a native home (such as HOME/.utpg): System/UnrealTournament.log
// with a few lines and, among them, "Init: Base directory: " + gameFolder's System folder, as
// the game writes it at start.
void WriteNativeLog(const std::string& nativeHome, const std::string& gameFolder);

// True when this machine has a system-wide native install (/usr/local/games/ut/System), which a
// test that expects no game at all cannot hide; never on Windows.
bool SystemWideInstallPresent();

// Sets an environment variable for the life of the object (unset when `value` is null), then
// puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace varnhold::test
