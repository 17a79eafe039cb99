#include "ui/startup_cache_read.h"

#include <future>
#include <system_error>
#include <utility>

#include "game/cache_folder.h"
#include "game/game_folder.h"
#include "ui/file_list_read.h"

namespace varnhold {

namespace {

// Where the game is and where its cache lies: the part of the read that looks at the
// environment (the Wine prefix, the home folder).
void FindGame(StartupCache& result) {
    try {
        result.gameFolder = LocateGameFolder();
        if (result.gameFolder)
            result.cacheDir = CacheFolderFor(*result.gameFolder);
    } catch (...) {
        result.gameFolder.reset();
        result.findError = std::current_exception();
    }
}

void ReadList(StartupCache& result) {
    if (!result.gameFolder)
        return;
    try {
        ReadFileListItems(CacheIndexOf(result.cacheDir), result.cacheDir, result.items);
    } catch (...) {
        result.readError = std::current_exception();
    }
}

}  // namespace

StartupCacheRead::StartupCacheRead() {
    std::promise<void> found;
    std::future<void> foundYet = found.get_future();
    try {
        reader_ = std::thread([this, found = std::move(found)]() mutable {
            FindGame(result_);
            found.set_value();
            ReadList(result_);
        });
    } catch (const std::system_error&) {
        FindGame(result_);
        ReadList(result_);
        return;
    }
    foundYet.wait();
}

StartupCacheRead::~StartupCacheRead() {
    if (reader_.joinable())
        reader_.join();
}

StartupCache StartupCacheRead::Take() {
    if (reader_.joinable())
        reader_.join();
    return std::move(result_);
}

}  // namespace varnhold
