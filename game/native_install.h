#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/game_family.h"

namespace varnhold {

// A native Linux game's homes in the user's home folder, where it keeps its cache, log and
// settings (the game's row's homes): for Unreal Tournament ~/.utpg (the patched build), then
// ~/.loki/ut (the older port). Each ends in "/"; none when the home folder is unknown, and none
// on Windows. They need not exist.
std::vector<std::string> NativeHomeFolders(const GameDescription& game);

// The game log in a native home: System/ and the row's log name (UnrealTournament.log), in any
// letter case.
std::string NativeLogOf(const std::string& nativeHome, const GameDescription& game);

// The game folder a game log names on its "Base directory:" line (such as
// "Init: Base directory: /home/me/ut/System/"): the folder above the one named, with links
// resolved, ending in "/". Only the log's first kLogReadLimit bytes are read. nullopt when the
// log is missing or not a regular file, holds no such line, or the line names no existing
// folder by an absolute path, or the folder above it holds no System folder.
inline constexpr size_t kLogReadLimit = 64 * 1024;
std::optional<std::string> GameFolderFromLog(const std::string& logPath);

// The places a native game is usually installed, in the order they are tried, each ending in
// "/": for Unreal Tournament the installer's ~/.local/share/OldUnreal/UnrealTournament, then
// ~/.local/games/ut, ~/games/ut, and the system-wide /usr/local/games/ut last.
std::vector<std::string> UsualInstallFolders(const GameDescription& game);

// Every native game folder found, in the order they are tried: the folder each native home's
// log names (when it exists), then each usual place that holds a System folder. A folder
// reached twice (through links too) is given once, in its first place.
std::vector<std::string> NativeGameFolders(const GameDescription& game);

// The folders in their order, less any that names the same folder as one before it: on Linux
// any that resolves (links followed) to one before it, on Windows any that differs from one
// before it only in letter case.
std::vector<std::string> WithoutDuplicateFolders(const std::vector<std::string>& folders);

// What every name of one folder has alike, as WithoutDuplicateFolders compares them: on Linux
// its path with links followed (the path itself when it leads nowhere), on Windows the name as
// its file system compares names.
std::string FolderKey(const std::string& folder);

}  // namespace varnhold
