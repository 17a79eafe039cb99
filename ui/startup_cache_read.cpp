#include "ui/startup_cache_read.h"

#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "catalog/cache_catalog.h"
#include "game/cache_folder.h"
#include "game/game_folder.h"
#include "ui/file_list_read.h"

namespace varnhold {

namespace {

// Where the game is and where its cache lies: the part of the read that looks at the
// environment (the Wine prefix, the home folder).
void FindGame(StartupCache& result) {
    try {
        if (const std::optional<FoundGame> found = LocateGame()) {
            result.game = DescribeGameFolder(found->folder, found->game);
            result.gameFolder = found->folder;
            result.cacheDir = result.game.cacheFolder;
        }
    } catch (...) {
        result.gameFolder.reset();
        result.findError = std::current_exception();
    }
}

void ReadList(StartupCache& result) {
    if (!result.gameFolder)
        return;
    try {
        ReadFileListItems(CacheIndexOf(result.cacheDir), result.cacheDir, result.items,
                          StoredFileNamingOf(result.game));
    } catch (...) {
        result.readError = std::current_exception();
    }
}

}  // namespace

StartupCacheRead::StartupCacheRead() {
    // Shared, as the thread's body is copyable.
    const auto found = std::make_shared<std::promise<void>>();
    std::future<void> foundYet = found->get_future();
    try {
        reader_ = std::make_unique<BesideThread>([this, found] {
            FindGame(result_);
            found->set_value();
            ReadList(result_);
        });
    } catch (const std::system_error&) {
        FindGame(result_);
        ReadList(result_);
        return;
    }
    foundYet.wait();
}

StartupCacheRead::~StartupCacheRead() = default;  // the reader's end awaited

StartupCache StartupCacheRead::Take() {
    reader_.reset();  // once the read has ended
    return std::move(result_);
}

}  // namespace varnhold
