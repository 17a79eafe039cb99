// The fixture game folder alone, which the Windows build of the tests shares.
#include "catalog/content_folder.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

std::string MakeGameFolder(const std::string& gameFolder, const std::vector<CachedFile>& files,
                           bool withContentFolders) {
    const std::string cache = SystemPath(gameFolder + "/Cache/");
    // The index uses CRLF line ends and lists entries in the order of `files`; a repeated key
    // gives a repeated line, and its later bytes overwrite the stored file.
    std::string index = "[Cache]\r\n";
    MakeFolders(cache);
    for (const CachedFile& file : files) {
        index += file.key + "=" + file.name + "\r\n";
        WriteFile(cache + file.key + ".uxx", file.bytes);
    }
    WriteFile(cache + "cache.ini", index);
    if (withContentFolders) {
        // The folders come from the routing's shipped list, so they follow the game table rather
        // than a fixed set.
        for (const std::string_view folder : UnrealTournamentRouting().ShippedFolders())
            MakeFolders(gameFolder + "/" + std::string(folder));
    }
    return cache;
}

}  // namespace varnhold::test
