#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace varnhold {

// A registry key opened read-only, as the game's installer left it, in one view of the registry
// (KEY_WOW64_32KEY or KEY_WOW64_64KEY).
class RegistryKey {
public:
    // Tries KEY_READ, then READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, then
    // KEY_QUERY_VALUE alone, so a key whose rights allow only some of these still opens.
    RegistryKey(HKEY root, std::string_view path, REGSAM view);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return key_ != nullptr; }

    // A string or expandable-string value, unexpanded, up to its first NUL; "" when the key is
    // not open or the value is missing or empty. A value of another type that holds data raises
    // RegistryError("Invalid data type for 'NAME'"); one without data reads as "".
    std::string ReadString(std::string_view name) const;

private:
    HKEY key_ = nullptr;
};

}  // namespace varnhold
