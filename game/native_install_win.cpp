// The native Linux game has no homes on Windows: its caches are the game folders' own.
#include <algorithm>

#include "game/native_install.h"
#include "platform/files/file_system.h"

namespace varnhold {

std::vector<std::string> NativeHomeFolders(const GameDescription&) {
    return {};
}

std::string FolderKey(const std::string& folder) {
    return FileSystemCaseKey(folder);
}

std::vector<std::string> WithoutDuplicateFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> kept;
    std::vector<std::string> seen;  // the kept folders' names as the file system compares them
    for (const std::string& folder : folders) {
        std::string key = FolderKey(folder);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        kept.push_back(folder);
    }
    return kept;
}

}  // namespace varnhold
