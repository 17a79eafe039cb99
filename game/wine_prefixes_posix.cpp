/*
 * Gathers candidate Wine prefix folders in a fixed order: WinePrefixFolder, ~/.wine, each Steam
 * library's compatdata games, the folders in ~/Games, the prefixes Lutris game settings name, then
 * Heroic's prefixes and the folders one level below them. Only afterwards are the first
 * kMaxCandidates candidates checked for system.reg, repeats removed by the file system's
 * comparison, and the list cut to kMaxWinePrefixes. The order candidates are added in is the order
 * of the result.
 */
#include <algorithm>
#include <optional>
#include <string_view>

#include "game/native_install.h"
#include "game/wine_prefix.h"
#include "platform/environment/home_folder.h"
#include "platform/files/file_read.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

// A settings file of Steam or Lutris is a few kilobytes; no more than this is read of one.
constexpr size_t kSettingsReadLimit = 256 * 1024;
// No more folders than this are looked at for a system.reg.
constexpr size_t kMaxCandidates = 1024;
// No more settings files than this are read from one folder.
constexpr size_t kMaxSettingsFiles = 64;

// A missing folder fails the same way as one without system.reg.
bool IsPrefix(const std::string& folder) {
    return FileExists(folder + "/system.reg");
}

// "/x//" becomes "/x", and a path of only slashes keeps one, so "///" gives "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folders directly below `folder`, in name order.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> folders;
    // An entry is kept only when it is itself a folder, so files lying beside the folders are
    // never offered as candidates.
    for (const std::string& name : FolderEntryNames(folder)) {
        const std::string path = folder + "/" + name;
        if (FolderExists(path))
            folders.push_back(path);
    }
    return folders;
}

std::optional<std::string> ReadSettings(const std::string& path) {
    std::optional<FileStart> start = ReadFileStart(path, kSettingsReadLimit);
    // A file read only in part (whole false) is refused, so a cut text is never parsed.
    if (!start || !start->whole)
        return std::nullopt;
    return std::move(start->bytes);
}

// The "path" values of Steam's libraryfolders.vdf: each library's folder.
std::vector<std::string> SteamLibraries(const std::string& steamRoot) {
    // Steam's own folder is always the first library, kept even when libraryfolders.vdf is
    // missing, too large or unreadable.
    std::vector<std::string> libraries = {steamRoot};
    const std::optional<std::string> text =
        ReadSettings(steamRoot + "/steamapps/libraryfolders.vdf");
    if (!text)
        return libraries;
    constexpr std::string_view kKey = "\"path\"";
    for (size_t at = text->find(kKey); at != std::string::npos; at = text->find(kKey, at + 1)) {
        size_t open = text->find('"', at + kKey.size());
        const size_t lineEnd = text->find('\n', at);
        // The opening quote must fall on the key's own line: for "path" followed by a newline and
        // then "x", the value is skipped.
        if (open == std::string::npos || open > lineEnd)
            continue;
        std::string value;
        size_t i = open + 1;
        for (; i < text->size() && (*text)[i] != '"' && (*text)[i] != '\n'; ++i) {
            // A backslash takes the next character as it is, so \" adds a quote without ending the
            // value.
            if ((*text)[i] == '\\' && i + 1 < text->size())
                ++i;  // "\\" stands for "\"
            value += (*text)[i];
        }
        // Only a value closed by its quote and starting with "/" is kept; the same library named
        // twice is added twice here.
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
        // Indentation is dropped so a nested "prefix:" line matches too.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with("prefix:"))
            continue;
        line.remove_prefix(7);
        // Spaces and quotes are taken off the front first, then from the back, along with a
        // trailing \r: prefix: '/games/x'\r gives /games/x.
        while (!line.empty() && (line.front() == ' ' || line.back() == ' ' || line.back() == '\r' ||
                                 line.front() == '\'' || line.front() == '"' ||
                                 line.back() == '\'' || line.back() == '"')) {
            if (line.front() == ' ' || line.front() == '\'' || line.front() == '"')
                line.remove_prefix(1);
            else
                line.remove_suffix(1);
        }
        // The first absolute value wins; a relative one is passed over and later lines are tried.
        if (line.starts_with('/'))
            return WithoutTrailingSlash(std::string(line));
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> WinePrefixes() {
    std::vector<std::string> candidates = {WinePrefixFolder()};
    std::string home = HomeFolder();
    // Without a home folder only WinePrefixFolder is a candidate.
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
            // Each .yml name is counted, but only the first kMaxSettingsFiles are read; later ones
            // are passed over.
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
    // Sources added late, Heroic's last, lose out when earlier ones already fill kMaxCandidates.
    for (size_t i = 0; i < candidates.size() && i < kMaxCandidates; ++i) {
        if (IsPrefix(candidates[i]))
            prefixes.push_back(candidates[i]);
    }
    // Repeats are removed before the cut, keeping the first of each, so a prefix reached twice
    // never uses up room under kMaxWinePrefixes.
    prefixes = WithoutDuplicateFolders(prefixes);
    if (prefixes.size() > kMaxWinePrefixes)
        prefixes.resize(kMaxWinePrefixes);
    return prefixes;
}

}  // namespace varnhold
