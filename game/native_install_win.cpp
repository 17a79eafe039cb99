// The native Linux game has no homes on Windows: its caches are the game folders' own.
#include "game/native_install.h"

namespace varnhold {

std::vector<std::string> NativeHomeFolders(const GameDescription&) {
    return {};
}

}  // namespace varnhold
