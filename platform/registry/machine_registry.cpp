/*
 * Backs MachineRegistry with a Wine prefix's system.reg, parsed once when WinePrefixRegistry is
 * called. Each later ReadString goes through ReadMachineString against that parse. When the file
 * cannot be loaded the optional stays empty and every read gives "".
 */
#include "platform/registry/machine_registry.h"

#include <optional>
#include <utility>

#include "platform/registry/registry_error.h"
#include "platform/registry/wine_registry.h"

namespace varnhold {

namespace {

class WinePrefixMachineRegistry : public MachineRegistry {
public:
    explicit WinePrefixMachineRegistry(std::optional<WineRegistryFile> systemReg)
        : systemReg_(std::move(systemReg)) {}
    std::string ReadString(std::string_view softwareKey,
                           std::string_view valueName) const override {
        return systemReg_ ? ReadMachineString(*systemReg_, softwareKey, valueName) : "";
    }

private:
    std::optional<WineRegistryFile> systemReg_;
};

}  // namespace

std::unique_ptr<MachineRegistry> WinePrefixRegistry(const std::string& prefixFolder) {
    return std::make_unique<WinePrefixMachineRegistry>(
        WineRegistryFile::Load(prefixFolder + "/system.reg"));
}

std::string ReadMachineString(const WineRegistryFile& systemReg, std::string_view softwareKey,
                              std::string_view valueName) {
    // A 32-bit program on 64-bit Windows sees the Wow6432Node view, where 32-bit installers
    // write; a prefix made as 32-bit has only the plain key.
    const std::string key(softwareKey);
    std::optional<RegistryValue> value =
        systemReg.Value("Software\\Wow6432Node\\" + key, valueName);
    // The plain key is tried only when the Wow6432Node key lacks the value altogether: a value
    // found there without data gives "" with no second look.
    if (!value)
        value = systemReg.Value("Software\\" + key, valueName);
    if (!value || !value->HasData())
        return {};
    // Types 1 and 2 are REG_SZ and REG_EXPAND_SZ. Any other type throws, but only when it holds
    // data, since an empty value has already given "" above.
    if (value->type != 1 && value->type != 2)
        throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
    return value->Utf8Text();
}

}  // namespace varnhold
