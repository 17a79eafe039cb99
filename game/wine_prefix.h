#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varnhold {

// Wine prefixes, where Windows programs run on Linux keep their registry and their drives.

// The Wine prefix: $WINEPREFIX when set and not empty, else ~/.wine. No trailing "/".
std::string WinePrefixFolder();

// Turns a Windows path such as C:\Games\UT into the local folder it names through the
// prefix's dosdevices links, each part matched without regard to case. nullopt when the path
// has no drive letter, the drive has no link, or a part does not exist. The result ends in "/".
std::optional<std::string> LocalFolderForWindowsPath(const std::string& prefix,
                                                     const std::string& windowsPath);

// No more Wine prefixes than this are looked in, however many a machine keeps.
inline constexpr size_t kMaxWinePrefixes = 48;
// No more folders than this are looked in for a system.reg or listed, and no more settings files
// read, whatever the places hold or the settings name.
inline constexpr size_t kMaxFoldersLookedAt = 1024;

// Every Wine prefix a game may be installed in, each once (links followed), in this order:
// WinePrefixFolder, then ~/.wine when that is another; the prefixes Steam's Proton keeps for
// its games (steamapps/compatdata/*/pfx in each Steam library: ~/.steam/steam,
// ~/.local/share/Steam, the Flatpak's, and the libraries each one's
// steamapps/libraryfolders.vdf names); Lutris's (~/Games/*, then the prefix each game's
// settings in ~/.config/lutris/games/*.yml names); Heroic's (~/Games/Heroic/Prefixes/* and the
// folders one level below). Only a folder that holds system.reg counts, and no more than
// kMaxWinePrefixes are given; each list is read in name order, no folder deeper than named here.
// The bounds hold as the search goes: it ends once it has kMaxWinePrefixes or has looked at
// kMaxFoldersLookedAt, and a Steam library named again, under any name, is looked in once.
std::vector<std::string> WinePrefixes();

// The same search with what it cost: the folders it listed and the paths it asked the system
// about (does it hold system.reg, where do its links lead, what does a settings file say). Both
// stay a small multiple of what is kept, whatever the settings files name.
struct WinePrefixSearch {
    std::vector<std::string> prefixes;
    size_t foldersListed = 0;
    size_t pathsLookedAt = 0;
};
WinePrefixSearch SearchWinePrefixes();

}  // namespace varnhold
