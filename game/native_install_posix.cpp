#include "game/native_install.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "game/cache_folder.h"
#include "platform/environment/home_folder.h"
#include "platform/files/file_read.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

constexpr std::string_view kBaseDirectory = "Base directory:";

std::string HomeWithSlash() {
    std::string home = HomeFolder();
    if (home.empty())
        return home;
    // A relative HOME names a folder below the current one. Folders found there are given
    // whole, so that they name the same place wherever they are used next.
    if (home.front() != '/') {
        const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
        if (!current)
            return {};
        home = IncludeTrailingSlash(current.get()) + home;
    }
    return IncludeTrailingSlash(home);
}

// The entry of `folder` called `name` in any letter case; `name` itself when there is none.
std::string EntryNoCase(const std::string& folder, std::string_view name) {
    const std::optional<std::string> found = FindEntryNoCase(folder, name);
    return folder + (found ? *found : std::string(name));
}

std::optional<std::string> RealPath(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

// The text after "Base directory:" on the first line holding it, without the spaces around it.
// A line the read limit cut short is not used: its path could name another, existing folder.
std::optional<std::string> BaseDirectoryLine(const FileStart& log) {
    const std::string_view text(log.bytes);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            if (!log.whole)
                return std::nullopt;
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t at = line.find(kBaseDirectory);
        if (at == std::string_view::npos)
            continue;
        line.remove_prefix(at + kBaseDirectory.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        return std::string(line);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> NativeHomeFolders(const GameDescription& game) {
    const std::string home = HomeWithSlash();
    if (home.empty())
        return {};
    std::vector<std::string> homes;
    for (const std::string_view name : game.homes)
        homes.push_back(home + std::string(name) + "/");
    return homes;
}

std::string NativeLogOf(const std::string& nativeHome, const GameDescription& game) {
    const std::string system = EntryNoCase(IncludeTrailingSlash(nativeHome), "System");
    return EntryNoCase(system + "/", game.logName);
}

std::optional<std::string> GameFolderFromLog(const std::string& logPath) {
    const std::optional<FileStart> log = ReadFileStart(logPath, kLogReadLimit);
    if (!log)
        return std::nullopt;
    const std::optional<std::string> named = BaseDirectoryLine(*log);
    if (!named || !named->starts_with('/') || !FolderExists(*named))
        return std::nullopt;
    // The log names the folder the game ran from (System, or System64 for 64-bit builds); the
    // game folder is the one above it. Resolved first, so "..", "." and links cannot mislead.
    const std::optional<std::string> real = RealPath(*named);
    if (!real || *real == "/")
        return std::nullopt;
    const std::string parent = IncludeTrailingSlash(real->substr(0, real->rfind('/')));
    if (!IsGameFolder(parent))
        return std::nullopt;
    return parent;
}

std::vector<std::string> UsualInstallFolders(const GameDescription& game) {
    std::vector<std::string> folders;
    const std::string home = HomeWithSlash();
    for (const std::string_view place : game.installPlaces) {
        if (!place.starts_with("~/"))
            folders.push_back(std::string(place) + "/");
        else if (!home.empty())
            folders.push_back(home + std::string(place.substr(2)) + "/");
    }
    return folders;
}

std::vector<std::string> NativeGameFolders(const GameDescription& game) {
    std::vector<std::string> candidates;
    if (!game.logName.empty()) {
        for (const std::string& home : NativeHomeFolders(game)) {
            if (const std::optional<std::string> folder =
                    GameFolderFromLog(NativeLogOf(home, game)))
                candidates.push_back(*folder);
        }
    }
    for (const std::string& folder : UsualInstallFolders(game)) {
        if (IsGameFolder(folder))
            candidates.push_back(folder);
    }
    return WithoutDuplicateFolders(candidates);
}

std::string FolderKey(const std::string& folder) {
    return RealPath(folder).value_or(folder);
}

std::vector<std::string> WithoutDuplicateFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> kept;
    std::vector<std::string> seen;  // resolved forms of those kept
    for (const std::string& folder : folders) {
        const std::string key = FolderKey(folder);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        kept.push_back(folder);
    }
    return kept;
}

}  // namespace varnhold
