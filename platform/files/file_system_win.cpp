// Files and folders through Windows' wide API, so that every name a folder holds works.
// Letter case: lookups by name are the file system's own, as Explorer and the game see them.
#include "platform/files/file_system.h"

#include <windows.h>

#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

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
