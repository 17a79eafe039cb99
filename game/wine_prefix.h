#pragma once

#include <optional>
#include <string>

namespace varnhold {

// Wine prefixes, where Windows programs run on Linux keep their registry and their drives.

// The Wine prefix: $WINEPREFIX when set and not empty, else ~/.wine. No trailing "/".
std::string WinePrefixFolder();

// Turns a Windows path such as C:\Games\UT into the local folder it names through the
// prefix's dosdevices links, each part matched without regard to case. nullopt when the path
// has no drive letter, the drive has no link, or a part does not exist. The result ends in "/".
std::optional<std::string> LocalFolderForWindowsPath(const std::string& prefix,
                                                     const std::string& windowsPath);

}  // namespace varnhold
