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

// The settings of [Core.System] that take one value, by key.
struct NamedSetting {
    std::string_view key;
    std::string GameIniSettings::*value;
};
constexpr NamedSetting kSettings[] = {
    {"CachePath", &GameIniSettings::cachePath},
    {"CacheExt", &GameIniSettings::cacheExt},
    {"PurgeCacheDays", &GameIniSettings::purgeCacheDays},
};

}  // namespace

std::optional<GameIniSettings> ReadGameIni(const std::string& path) {
    std::optional<FileStart> start = ReadFileStart(path, kGameIniLimit);
    if (!start || !start->whole)
        return std::nullopt;
    const ProfileFile ini = ProfileFile::Parse(std::move(start->bytes));
    GameIniSettings settings;
    for (const std::vector<ProfileFile::Entry>& section : ini.SectionLines("Core.System")) {
        GameIniSettings here;  // what this section sets
        for (const ProfileFile::Entry& line : section) {
            settings.hasCoreSystem = true;
            if (IsPathsKey(line.key)) {
                if (settings.paths.size() < kMaxPathsLines)
                    settings.paths.emplace_back(line.value);
                continue;
            }
            // The first line of a setting in a section counts, as the game reads it.
            for (const NamedSetting& setting : kSettings) {
                if (EqualsAsciiNoCase(line.key, setting.key) && (here.*setting.value).empty())
                    here.*setting.value = line.value;
            }
        }
        // The engine reads a section that appears again as part of the first: what it sets
        // stands over what came before.
        for (const NamedSetting& setting : kSettings) {
            if (!(here.*setting.value).empty())
                settings.*setting.value = std::move(here.*setting.value);
        }
    }
    return settings;
}

}  // namespace varnhold
