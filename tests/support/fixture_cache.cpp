// The fixture game folder alone, which the Windows build of the tests shares.
#include "fixture_game.h"
#include "temp_folder.h"

namespace varnhold::test {

std::string MakeGameFolder(const std::string& gameFolder, const std::vector<CachedFile>& files,
                           bool withContentFolders) {
    const std::string cache = gameFolder + "/Cache/";
    std::string index = "[Cache]\r\n";
    MakeFolders(cache);
    for (const CachedFile& file : files) {
        index += file.key + "=" + file.name + "\r\n";
        WriteFile(cache + file.key + ".uxx", file.bytes);
    }
    WriteFile(cache + "cache.ini", index);
    if (withContentFolders) {
        for (const char* folder : {"Maps", "Textures", "Music", "Sounds", "System"}) {
            MakeFolders(gameFolder + "/" + folder);
        }
    }
    return cache;
}

}  // namespace varnhold::test
