// Files and folders through Windows' wide API, so that every name a folder holds works, and
// every path of any length: each goes to the API in the form FileApiPath gives it.
// Letter case: lookups by name are the file system's own, as Explorer and the game see them.
#include "platform/files/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "platform/files/long_path_win.h"
#include "platform/files/safe_write_win.h"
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

namespace {

std::optional<DWORD> AttributesOf(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(FileApiPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return attributes;
}

// The attributes of what the path leads to: a symbolic link or junction is followed.
std::optional<DWORD> AttributesFollowing(const std::string& path) {
    const std::optional<DWORD> attributes = AttributesOf(path);
    if (!attributes || (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return attributes;
    const HANDLE target = ::CreateFileW(
        FileApiPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(target, &info) != 0;
    ::CloseHandle(target);
    if (!ok)
        return std::nullopt;
    return info.dwFileAttributes;
}

// Characters FindFirstFileW reads as wildcards, and the separators: such a name is no
// single entry.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("*?<>\"/\\:") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

bool FileExists(const std::string& path) {
    const std::optional<DWORD> attributes = AttributesFollowing(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
    const std::optional<DWORD> attributes = AttributesFollowing(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FolderExistsNoFollow(const std::string& path) {
    const std::optional<DWORD> attributes = AttributesOf(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool EntryExists(const std::string& path) {
    return AttributesOf(path).has_value();
}

// Windows compares names in upper case by the invariant locale's simple mapping,
// which is what NTFS's own table holds.
std::string FileSystemCaseKey(std::string_view name) {
    const std::wstring wide = WideFromUtf8(name);
    if (wide.empty())
        return std::string();
    std::wstring upper(wide.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                       static_cast<int>(wide.size()), upper.data(),
                                       static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0)
        return std::string(name);
    upper.resize(static_cast<size_t>(length));
    return Utf8FromWide(upper);
}

bool CreateFolder(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (::CreateDirectoryW(FileApiPath(path).c_str(), nullptr) != 0)
        return true;
    return ::GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(path);
}

namespace {

std::string Describe(DWORD error) {
    if (error == ERROR_ACCESS_DENIED)
        return "permission denied";
    return WindowsErrorText(error);
}

}  // namespace

std::optional<std::vector<std::string>> ListFolderEntryNames(const std::string& folder,
                                                             std::string& problem) {
    if (folder.find('\0') != std::string::npos) {
        problem = Describe(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    std::vector<std::string> names;
    const std::wstring pattern = FileApiPath(IncludeTrailingSlash(folder) + "*");
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive's root has not even "." to list.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return names;
        problem = Describe(error);
        return std::nullopt;
    }
    do {
        std::string name = Utf8FromWide(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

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

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    if (!IsPlainName(name) || folder.find('\0') != std::string::npos)
        return std::nullopt;
    // The file system finds the entry in any case and tells its name as stored.
    const std::wstring path = FileApiPath(IncludeTrailingSlash(folder) + std::string(name));
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ::FindClose(search);
    return Utf8FromWide(found.cFileName);
}

std::optional<std::string> NameOnDisk(const std::string& folder, std::string_view name) {
    return FindEntryNoCase(folder, name);
}

}  // namespace varnhold
