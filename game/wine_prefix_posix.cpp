#include "game/wine_prefix.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "game/native_install.h"
#include "platform/environment/home_folder.h"
#include "platform/files/file_read.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// The path without the "/" at its end, the root itself kept: "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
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

// A settings file of Steam or Lutris is a few kilobytes; no more than this is read of one.
constexpr size_t kSettingsReadLimit = 256 * 1024;
// No more folders than this are looked at for a system.reg.
constexpr size_t kMaxCandidates = 1024;
// No more settings files than this are read from one folder.
constexpr size_t kMaxSettingsFiles = 64;

bool IsPrefix(const std::string& folder) {
    return FileExists(folder + "/system.reg");
}

// The folders directly below `folder`, in name order.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> folders;
    for (const std::string& name : FolderEntryNames(folder)) {
        const std::string path = folder + "/" + name;
        if (FolderExists(path))
            folders.push_back(path);
    }
    return folders;
}

std::optional<std::string> ReadSettings(const std::string& path) {
    std::optional<FileStart> start = ReadFileStart(path, kSettingsReadLimit);
    if (!start || !start->whole)
        return std::nullopt;
    return std::move(start->bytes);
}

// The "path" values of Steam's libraryfolders.vdf: each library's folder.
std::vector<std::string> SteamLibraries(const std::string& steamRoot) {
    std::vector<std::string> libraries = {steamRoot};
    const std::optional<std::string> text =
        ReadSettings(steamRoot + "/steamapps/libraryfolders.vdf");
    if (!text)
        return libraries;
    constexpr std::string_view kKey = "\"path\"";
    for (size_t at = text->find(kKey); at != std::string::npos; at = text->find(kKey, at + 1)) {
        size_t open = text->find('"', at + kKey.size());
        const size_t lineEnd = text->find('\n', at);
        if (open == std::string::npos || open > lineEnd)
            continue;
        std::string value;
        size_t i = open + 1;
        for (; i < text->size() && (*text)[i] != '"' && (*text)[i] != '\n'; ++i) {
            if ((*text)[i] == '\\' && i + 1 < text->size())
                ++i;  // "\\" stands for "\"
            value += (*text)[i];
        }
        if (i < text->size() && (*text)[i] == '"' && value.starts_with('/'))
            libraries.push_back(WithoutTrailingSlash(value));
    }
    return libraries;
}

// The "prefix:" of a Lutris game's settings, as its YAML writes it on a line of its own.
std::optional<std::string> LutrisPrefix(const std::string& settingsFile) {
    const std::optional<std::string> text = ReadSettings(settingsFile);
    if (!text)
        return std::nullopt;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string_view line = std::string_view(*text).substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with("prefix:"))
            continue;
        line.remove_prefix(7);
        while (!line.empty() && (line.front() == ' ' || line.back() == ' ' || line.back() == '\r' ||
                                 line.front() == '\'' || line.front() == '"' ||
                                 line.back() == '\'' || line.back() == '"')) {
            if (line.front() == ' ' || line.front() == '\'' || line.front() == '"')
                line.remove_prefix(1);
            else
                line.remove_suffix(1);
        }
        if (line.starts_with('/'))
            return WithoutTrailingSlash(std::string(line));
    }
    return std::nullopt;
}

}  // namespace

std::string WinePrefixFolder() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && *prefix != '\0')
        return WithoutTrailingSlash(prefix);
    const std::string home = WithoutTrailingSlash(HomeFolder());
    return (home == "/" ? "" : home) + "/.wine";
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

std::vector<std::string> WinePrefixes() {
    std::vector<std::string> candidates = {WinePrefixFolder()};
    std::string home = HomeFolder();
    if (!home.empty()) {
        home = WithoutTrailingSlash(home);
        candidates.push_back(home + "/.wine");
        for (const std::string& root :
             {home + "/.steam/steam", home + "/.local/share/Steam",
              home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
            for (const std::string& library : SteamLibraries(root)) {
                for (const std::string& game : SubFolders(library + "/steamapps/compatdata"))
                    candidates.push_back(game + "/pfx");
            }
        }
        for (const std::string& folder : SubFolders(home + "/Games"))
            candidates.push_back(folder);
        size_t read = 0;
        for (const std::string& name : FolderEntryNames(home + "/.config/lutris/games")) {
            if (!name.ends_with(".yml") || ++read > kMaxSettingsFiles)
                continue;
            if (std::optional<std::string> prefix =
                    LutrisPrefix(home + "/.config/lutris/games/" + name))
                candidates.push_back(*prefix);
        }
        for (const std::string& folder : SubFolders(home + "/Games/Heroic/Prefixes")) {
            candidates.push_back(folder);
            for (const std::string& below : SubFolders(folder))
                candidates.push_back(below);
        }
    }
    std::vector<std::string> prefixes;
    for (size_t i = 0; i < candidates.size() && i < kMaxCandidates; ++i) {
        if (IsPrefix(candidates[i]))
            prefixes.push_back(candidates[i]);
    }
    prefixes = WithoutDuplicateFolders(prefixes);
    if (prefixes.size() > kMaxWinePrefixes)
        prefixes.resize(kMaxWinePrefixes);
    return prefixes;
}

}  // namespace varnhold
