// What the test folders' helpers share on both systems.
#include <algorithm>
#include <filesystem>

#include "platform/files/file_system.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

std::string SystemPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

std::string CanonicalFolder(const std::string& path) {
    // std::filesystem::canonical throws when the path does not exist. A "/" is appended even on
    // Windows.
    return std::filesystem::canonical(path).string() + "/";
}

std::string SortedNameList(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}

std::string TempFolder::operator/(std::string_view relative) const {
    // path_ already ends with the separator, so `relative` is appended without adding one.
    return path_ + SystemPath(std::string(relative));
}

}  // namespace varnhold::test
