#include "game/game_folder.h"

#include "platform/registry/machine_registry.h"

namespace varnhold {

std::string GameFolderValueFrom(const WineRegistryFile& systemReg) {
    return ReadMachineString(systemReg, kGameRegistryKey, "Folder");
}

}  // namespace varnhold
