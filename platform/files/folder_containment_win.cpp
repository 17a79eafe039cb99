#include "platform/files/folder_containment.h"

#include <windows.h>

#include <cwctype>
#include <optional>
#include <string_view>

#include "platform/files/long_path_win.h"

namespace varnhold {

namespace {

// The folder's final path as the system resolves it (links and junctions followed), upper-cased
// for a comparison that ignores case as the file system does; nullopt when it cannot be opened.
std::optional<std::wstring> FinalPath(const std::string& path) {
    const HANDLE folder = ::CreateFileW(
        FileApiPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::wstring final(32768, L'\0');
    const DWORD size =
        ::GetFinalPathNameByHandleW(folder, final.data(), static_cast<DWORD>(final.size()), 0);
    ::CloseHandle(folder);
    if (size == 0 || size >= final.size())
        return std::nullopt;
    final.resize(size);
    for (wchar_t& ch : final)
        ch = static_cast<wchar_t>(std::towupper(ch));
    while (!final.empty() && final.back() == L'\\')
        final.pop_back();
    return final;
}

std::string ParentOf(std::string_view path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

}  // namespace

bool IsSameOrInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty())
        return false;
    const std::optional<std::wstring> target = FinalPath(folder);
    if (!target)
        return false;
    // The nearest folder at or above the path that exists.
    std::optional<std::wstring> here;
    for (std::string at = path; !at.empty() && !(here = FinalPath(at)); at = ParentOf(at)) {
        if (ParentOf(at) == at)
            break;
    }
    if (!here)
        return false;
    return *here == *target ||
           (here->size() > target->size() && here->compare(0, target->size(), *target) == 0 &&
            (*here)[target->size()] == L'\\');
}

}  // namespace varnhold
