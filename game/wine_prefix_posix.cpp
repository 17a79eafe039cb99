#include "game/wine_prefix.h"

#include <cstdlib>
#include <memory>

#include "platform/environment/home_folder.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The drive's root with links resolved, so C:\ gives the folder the c: link leads to.
std::optional<std::string> DriveRoot(const std::string& prefix, char driveLetter) {
    const std::string link = IncludeTrailingSlash(prefix) + "dosdevices/" +
                             AsciiLower(std::string(1, driveLetter)) + ":";
    if (!FolderExists(link))
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace

std::string WinePrefixFolder() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && *prefix != '\0') {
        const std::string folder = WithoutTrailingSlashes(prefix);
        return folder.empty() ? "/" : folder;
    }
    return WithoutTrailingSlashes(HomeFolder()) + "/.wine";
}

std::optional<std::string> LocalFolderForWindowsPath(const std::string& prefix,
                                                     const std::string& windowsPath) {
    // "C:" alone is the drive's root; "C:Games" is relative to a current folder we cannot know.
    if (windowsPath.size() < 2 || !IsAsciiLetter(windowsPath[0]) || windowsPath[1] != ':') {
        return std::nullopt;
    }
    const std::string_view rest = std::string_view(windowsPath).substr(2);
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/')
        return std::nullopt;

    std::optional<std::string> folder = DriveRoot(prefix, windowsPath[0]);
    if (!folder)
        return std::nullopt;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // The value comes from outside; "." and ".." could lead out of the drive.
        if (part == "." || part == "..")
            return std::nullopt;
        const std::optional<std::string> name = FindEntryNoCase(*folder, part);
        if (!name)
            return std::nullopt;
        *folder = IncludeTrailingSlash(*folder) + *name;
    }
    if (!FolderExists(*folder))
        return std::nullopt;
    return IncludeTrailingSlash(*folder);
}

}  // namespace varnhold
