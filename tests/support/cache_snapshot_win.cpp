/*
 * On Windows, describes an entry by its attribute bits and last write time, written as the high
 * and low halves of the FILETIME, followed by the bytes of anything that is neither a folder nor a
 * reparse point.
 */
#include <windows.h>

#include "platform/files/long_path_win.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

std::string EntryRecord(const std::filesystem::path& entry) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::u8string utf8 = entry.u8string();
    const std::string path(utf8.begin(), utf8.end());
    ::GetFileAttributesExW(FileApiPath(path).c_str(), GetFileExInfoStandard, &data);
    std::string record = std::to_string(data.dwFileAttributes) + " " +
                         std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
                         std::to_string(data.ftLastWriteTime.dwLowDateTime) + " ";
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
        record += ReadFile(path);
    return record;
}

}  // namespace varnhold::test
