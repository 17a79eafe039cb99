/*
 * Holds one open HKEY: the constructor opens it with the first access mask Windows grants, the
 * destructor closes it, and ReadString asks for the size before reading into a buffer that large.
 */
#include "platform/registry/registry_key_win.h"

#include <algorithm>
#include <vector>

#include "platform/registry/registry_error.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

RegistryKey::RegistryKey(HKEY root, std::string_view path, REGSAM view) {
    const std::wstring widePath = WideFromUtf8(path);
    for (const REGSAM access :
         {REGSAM{KEY_READ}, REGSAM{READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS},
          REGSAM{KEY_QUERY_VALUE}}) {
        HKEY key = nullptr;
        // The view flag goes with each mask; if all three fail, key_ stays null and every
        // ReadString gives "".
        if (::RegOpenKeyExW(root, widePath.c_str(), 0, access | view, &key) == ERROR_SUCCESS) {
            key_ = key;
            return;
        }
    }
}

RegistryKey::~RegistryKey() {
    if (key_ != nullptr)
        ::RegCloseKey(key_);
}

std::string RegistryKey::ReadString(std::string_view name) const {
    if (key_ == nullptr)
        return "";
    const std::wstring wideName = WideFromUtf8(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With no buffer, this call only reports the type and the byte size.
    LSTATUS status = ::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return "";
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        if (size > 0)
            throw RegistryError("Invalid data type for '" + std::string(name) + "'");
        return "";
    }
    // The value can grow between the two calls; ask again with the size it has then.
    std::vector<wchar_t> buffer;
    do {
        // One spare wchar_t beyond the reported size. Example: a 10-byte value gets 6 units, 12
        // bytes offered; the read sets size to 10, so length below is 5, then cut at the first
        // NUL.
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(buffer.data()), &size);
    } while (status == ERROR_MORE_DATA);
    // Checked again, since the value may have become another type between the two calls.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "";
    // The stored text need not end in a NUL, and may hold one early: it ends at the first.
    const size_t length = std::min<size_t>(size / sizeof(wchar_t), buffer.size());
    const std::wstring_view text(buffer.data(), length);
    return Utf8FromWide(text.substr(0, text.find(L'\0')));
}

}  // namespace varnhold
