#include "platform/files/folder_entries.h"

#include <windows.h>

#include <algorithm>

#include "platform/files/file_system.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.find('\0') != std::string::npos)
        return names;
    const std::wstring pattern = WideFromUtf8(IncludeTrailingSlash(folder) + "*");
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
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
