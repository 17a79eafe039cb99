#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace varnhold {

class WineRegistryFile;

// The machine-wide registry (HKEY_LOCAL_MACHINE) as a 32-bit program on 64-bit Windows sees it,
// the way the games' own installers wrote their keys: the 32-bit view first, then the plain one
// (what a 32-bit system or a 64-bit program wrote). Two sources stand behind this one interface:
// Windows' own registry, and the system.reg of a Wine prefix.
class MachineRegistry {
public:
    virtual ~MachineRegistry() = default;
    // A string value's text, unexpanded and up to its first NUL. `softwareKey` is the key's path
    // below HKEY_LOCAL_MACHINE\Software, its parts separated by "\" ("Unreal
    // Technology\Installed Apps\UnrealTournament"). "" when the key or the value is missing or
    // holds no data. A value of another type that holds data raises
    // RegistryError("Invalid data type for 'NAME'").
    virtual std::string ReadString(std::string_view softwareKey,
                                   std::string_view valueName) const = 0;
};

// The registry of the Wine prefix at `prefixFolder`: its system.reg, read once, now. A file
// that is missing or cannot be read holds no keys.
std::unique_ptr<MachineRegistry> WinePrefixRegistry(const std::string& prefixFolder);

// The same reading of an already parsed system.reg: the Software\Wow6432Node\... key when it
// holds the value, else the plain Software\... key.
std::string ReadMachineString(const WineRegistryFile& systemReg, std::string_view softwareKey,
                              std::string_view valueName);

#ifdef _WIN32
// Windows' own registry: the 32-bit view, then the 64-bit one when the first gives "".
std::unique_ptr<MachineRegistry> SystemRegistry();
#endif

}  // namespace varnhold
