/*
 * Lists a folder for FolderFiles with one FindFirstFileExW search. Each entry's name is converted
 * to UTF-8 and passed to Add with a kind taken from its attributes, then the caller's callback is
 * told of it.
 */
#include "platform/files/folder_files.h"

#include <windows.h>

#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

// One pass of FindFirstFileExW; a link (reparse point) is looked at by name later, followed.
bool FolderFiles::ListFolder(const EntrySeen& seen) {
    const std::wstring pattern = FileApiPath(folder_ + "*");
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    // Any other error reports the folder as one that cannot be listed.
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty folder lists nothing
    do {
        const std::string name = Utf8FromWide(found.cFileName);
        if (name == "." || name == "..")
            continue;
        // Anything neither a link nor a folder counts as a regular file; a link is left Unknown,
        // so IsFile follows it later.
        Kind kind = Kind::File;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            kind = Kind::Unknown;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            kind = Kind::Other;
        const Id id = Add(name, kind);
        if (seen)
            seen(*this, id);
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return true;
}

}  // namespace varnhold
