// Any bytes as a Wine system.reg: parsing and the game-folder lookup must end cleanly; the only
// error allowed is the one for a value of the wrong type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_error.h"
#include "platform/registry/wine_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const varnhold::WineRegistryFile file = varnhold::WineRegistryFile::Parse(bytes);
    try {
        varnhold::ReadMachineString(file, "Unreal Technology\\Installed Apps\\UnrealTournament",
                                    "Folder");
    } catch (const varnhold::RegistryError& error) {
        if (std::string_view(error.what()) != "Invalid data type for 'Folder'")
            __builtin_trap();
    }
    return 0;
}
