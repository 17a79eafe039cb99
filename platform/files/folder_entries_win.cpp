/*
 * Lists a folder's entry names on Windows with FindFirstFileExW on the folder plus "*". The
 * pattern goes through FileApiPath so long paths work. Each name is converted to UTF-8, "." and
 * ".." are dropped, and the rest are sorted bytewise.
 */
#include "platform/files/folder_entries.h"

#include <windows.h>

#include <algorithm>

#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/files/safe_write_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

// Access denied gets fixed short wording, and every other code takes the system's own text.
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
        // Only ERROR_FILE_NOT_FOUND counts as an empty listing. Any other failure fills problem
        // and returns nullopt.
        if (error == ERROR_FILE_NOT_FOUND)
            return names;
        problem = Describe(error);
        return std::nullopt;
    }
    // FindFirstFileExW already put the first entry in found, so the loop reads before it advances.
    // FindClose then releases the search handle.
    do {
        std::string name = Utf8FromWide(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace varnhold
