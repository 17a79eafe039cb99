#pragma once

#include <string>
#include <vector>

namespace varnhold::test {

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

// Makes a Wine prefix whose system.reg holds `valueLine` (such as
// "\"Folder\"=\"C:\\\\Games\\\\UT\"") under the game's key, and whose drive c: leads to driveRoot.
void MakeWinePrefix(const std::string& prefix, const std::string& driveRoot,
                    const std::string& valueLine);

// Adds a key below Software\Unreal Technology\Installed Apps (such as "UT2004") holding
// `valueLine` to the prefix's system.reg, in the 32-bit view as a 64-bit prefix keeps it.
void AddInstalledApp(const std::string& prefix, const std::string& keyName,
                     const std::string& valueLine);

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
// test that expects no game at all cannot hide.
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
