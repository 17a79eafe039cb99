#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game/game_install.h"
#include "platform/threads/beside_thread.h"
#include "ui/file_list_items.h"

namespace varnhold {

// What the window lists when it opens: the game folder found at start, its cache folder and
// the list's items, with what went wrong on the way.
struct StartupCache {
    std::optional<std::string> gameFolder;  // none found: the window starts empty
    std::string cacheDir;
    GameInstall game;  // what the game folder holds, when there is one
    FileListItems items;
    std::exception_ptr findError;  // raised while the game folder was looked for
    std::exception_ptr readError;  // raised while the list was read (the items so far stay)
};

// Finds the game folder and reads its cache on a thread of its own while the application and
// its window start, so that a large cache costs the time to open the window only once. The
// constructor returns once the game folder and the cache folder are known: everything that
// reads the environment is done by then, and the application, which may change the environment
// as it starts, cannot race it. Where no thread can be started, the whole read is done in the
// constructor.
class StartupCacheRead {
public:
    StartupCacheRead();
    ~StartupCacheRead();
    StartupCacheRead(const StartupCacheRead&) = delete;
    StartupCacheRead& operator=(const StartupCacheRead&) = delete;

    // Waits for the read and hands over its result; once only.
    StartupCache Take();

private:
    StartupCache result_;
    std::unique_ptr<BesideThread> reader_;
};

}  // namespace varnhold
