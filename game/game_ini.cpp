#include "game/game_ini.h"

#include "game/content_routing.h"
#include "platform/files/file_read.h"
#include "platform/profile/profile_file.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// "Paths" or "Paths[N]", in any case.
bool IsPathsKey(std::string_view key) {
    constexpr std::string_view kPaths = "Paths";
    if (key.size() < kPaths.size() || !EqualsAsciiNoCase(key.substr(0, kPaths.size()), kPaths))
        return false;
    const std::string_view rest = key.substr(kPaths.size());
    return rest.empty() || (rest.size() >= 3 && rest.front() == '[' && rest.back() == ']');
}

}  // namespace

std::optional<GameIniSettings> ReadGameIni(const std::string& path) {
    std::optional<FileStart> start = ReadFileStart(path, kGameIniLimit);
    if (!start || !start->whole)
        return std::nullopt;
    const ProfileFile ini = ProfileFile::Parse(std::move(start->bytes));
    GameIniSettings settings;
    for (const ProfileFile::Entry& line : ini.SectionLines("Core.System")) {
        settings.hasCoreSystem = true;
        if (IsPathsKey(line.key)) {
            if (settings.paths.size() < kMaxPathsLines)
                settings.paths.emplace_back(line.value);
            continue;
        }
        // The first line of a setting counts, as the game reads it.
        std::string* setting = EqualsAsciiNoCase(line.key, "CachePath")  ? &settings.cachePath
                               : EqualsAsciiNoCase(line.key, "CacheExt") ? &settings.cacheExt
                               : EqualsAsciiNoCase(line.key, "PurgeCacheDays")
                                   ? &settings.purgeCacheDays
                                   : nullptr;
        if (setting && setting->empty())
            *setting = line.value;
    }
    return settings;
}

}  // namespace varnhold
