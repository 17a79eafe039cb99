#include "game/wine_prefix.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_set>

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
// No more settings files than this are read from one folder.
constexpr size_t kMaxSettingsFiles = 64;
// Steam keeps a library a drive; no more different ones than this are taken from one list.
constexpr size_t kMaxSteamLibraries = 64;

// One search, its bounds kept as it goes rather than once all is gathered: it looks in or lists
// no more than kMaxFoldersLookedAt folders, stops once it keeps kMaxWinePrefixes, and keeps a
// prefix, or lists a Steam library, reached again under another name (links followed) once.
class PrefixSearch {
public:
    bool Done() const {
        return looked_ >= kMaxFoldersLookedAt || found_.prefixes.size() >= kMaxWinePrefixes;
    }

    // Keeps `folder` when it holds system.reg and is not kept already.
    void Consider(const std::string& folder) {
        if (Done())
            return;
        ++looked_;
        ++found_.pathsLookedAt;
        if (FileExists(folder + "/system.reg") && Once(folders_, folder))
            found_.prefixes.push_back(folder);
    }

    // The names in `folder`, in name order; none once the search is done.
    std::vector<std::string> Names(const std::string& folder) {
        if (Done())
            return {};
        ++looked_;
        ++found_.foldersListed;
        return FolderEntryNames(folder);
    }

    // True for a Steam library (or Steam's own folder) not met before, under any name.
    bool NewLibrary(const std::string& folder) { return !Done() && Once(libraries_, folder); }

    // A settings file of Steam or Lutris, whole; nullopt when it is larger than
    // kSettingsReadLimit or cannot be read, and once the search is done.
    std::optional<std::string> Settings(const std::string& path) {
        if (Done())
            return std::nullopt;
        ++looked_;
        ++found_.pathsLookedAt;
        std::optional<FileStart> start = ReadFileStart(path, kSettingsReadLimit);
        if (!start || !start->whole)
            return std::nullopt;
        return std::move(start->bytes);
    }

    WinePrefixSearch Result() && { return std::move(found_); }

private:
    // True the first time the folder at `path` is met, under any name.
    bool Once(std::unordered_set<std::string>& met, const std::string& path) {
        ++found_.pathsLookedAt;
        return met.insert(FolderKey(path)).second;
    }

    WinePrefixSearch found_;
    size_t looked_ = 0;
    std::unordered_set<std::string> folders_;
    std::unordered_set<std::string> libraries_;
};

// The "path" values of Steam's libraryfolders.vdf: each library's folder, each text once, no
// more than kMaxSteamLibraries of them. The scan only moves forward: the text is read once,
// however it is laid out.
std::vector<std::string> SteamLibraries(std::string_view text) {
    std::vector<std::string> libraries;
    std::unordered_set<std::string> named;
    constexpr std::string_view kKey = "\"path\"";
    for (size_t at = text.find(kKey);
         at != std::string_view::npos && named.size() < kMaxSteamLibraries;
         at = text.find(kKey, at + 1)) {
        // The value follows on the same line.
        size_t i = at + kKey.size();
        while (i < text.size() && text[i] != '"' && text[i] != '\n')
            ++i;
        if (i >= text.size() || text[i] != '"')
            continue;
        std::string value;
        for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;  // "\\" stands for "\"
            value += text[i];
        }
        if (i == text.size() || text[i] != '"' || !value.starts_with('/'))
            continue;
        value = WithoutTrailingSlash(std::move(value));
        if (named.insert(value).second)
            libraries.push_back(std::move(value));
    }
    return libraries;
}

// The "prefix:" of a Lutris game's settings, as its YAML writes it on a line of its own.
std::optional<std::string> LutrisPrefix(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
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

WinePrefixSearch SearchWinePrefixes() {
    PrefixSearch search;
    search.Consider(WinePrefixFolder());
    std::string home = HomeFolder();
    if (!home.empty()) {
        home = WithoutTrailingSlash(home);
        search.Consider(home + "/.wine");
        for (const std::string& root :
             {home + "/.steam/steam", home + "/.local/share/Steam",
              home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
            std::vector<std::string> libraries = {root};
            if (std::optional<std::string> list =
                    search.Settings(root + "/steamapps/libraryfolders.vdf")) {
                for (std::string& library : SteamLibraries(*list))
                    libraries.push_back(std::move(library));
            }
            for (const std::string& library : libraries) {
                if (!search.NewLibrary(library))
                    continue;
                const std::string compat = library + "/steamapps/compatdata/";
                for (const std::string& game : search.Names(compat))
                    search.Consider(compat + game + "/pfx");
            }
        }
        for (const std::string& name : search.Names(home + "/Games"))
            search.Consider(home + "/Games/" + name);
        size_t read = 0;
        const std::string lutris = home + "/.config/lutris/games/";
        for (const std::string& name : search.Names(lutris)) {
            if (search.Done() || read == kMaxSettingsFiles)
                break;
            if (!name.ends_with(".yml"))
                continue;
            ++read;
            const std::optional<std::string> settings = search.Settings(lutris + name);
            if (std::optional<std::string> prefix =
                    settings ? LutrisPrefix(*settings) : std::nullopt)
                search.Consider(*prefix);
        }
        const std::string heroic = home + "/Games/Heroic/Prefixes/";
        for (const std::string& name : search.Names(heroic)) {
            search.Consider(heroic + name);
            for (const std::string& below : search.Names(heroic + name))
                search.Consider(heroic + name + "/" + below);
        }
    }
    return std::move(search).Result();
}

std::vector<std::string> WinePrefixes() {
    return SearchWinePrefixes().prefixes;
}

}  // namespace varnhold
