#include "platform/files/long_path_win.h"

#include <windows.h>

#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

// CreateDirectoryW's limit, the smallest of the API's: MAX_PATH less room for an 8.3 name.
constexpr size_t kClassicLimit = MAX_PATH - 12;

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

bool IsDriveAbsolute(const std::wstring& path) {
    return path.size() >= 3 &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && IsSeparator(path[2]);
}

// \\server\share\..., not a device path (\\?\, \\.\).
bool IsNetworkPath(const std::wstring& path) {
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != L'?' &&
           path[2] != L'.' && !IsSeparator(path[2]);
}

bool IsDevicePath(const std::wstring& path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]);
}

}  // namespace

std::wstring LongPathForm(std::wstring path) {
    if (path.size() < kClassicLimit || IsDevicePath(path) ||
        !(IsDriveAbsolute(path) || IsNetworkPath(path)))
        return path;
    // GetFullPathNameW itself takes paths past MAX_PATH; it needs no disk access.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // A length at or past the buffer means the answer no longer fits; the path then goes as it
    // came.
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (IsNetworkPath(full))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FileApiPath(std::string_view utf8) {
    return LongPathForm(WideFromUtf8(utf8));
}

}  // namespace varnhold
