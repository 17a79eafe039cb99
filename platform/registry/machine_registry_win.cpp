/*
 * Backs MachineRegistry with Windows' own registry, opening the key anew on each read, so a read
 * sees the registry as it stands then.
 */
#include <windows.h>

#include "platform/registry/machine_registry.h"
#include "platform/registry/registry_key_win.h"

namespace varnhold {

namespace {

class WindowsMachineRegistry : public MachineRegistry {
public:
    std::string ReadString(std::string_view softwareKey,
                           std::string_view valueName) const override {
        // 32-bit installers write to the 32-bit view; a 64-bit installation to the 64-bit one.
        const std::string path = "Software\\" + std::string(softwareKey);
        for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            const RegistryKey key(HKEY_LOCAL_MACHINE, path, view);
            std::string value = key.ReadString(valueName);
            // An empty result (a missing key, a missing value or empty text) moves on to the
            // 64-bit view; a RegistryError from the first view ends the search.
            if (!value.empty())
                return value;
        }
        return "";
    }
};

}  // namespace

std::unique_ptr<MachineRegistry> SystemRegistry() {
    return std::make_unique<WindowsMachineRegistry>();
}

}  // namespace varnhold
