// info, check and deps, and the plan of install --with-deps.
#include "cli/package_commands.h"

#include <algorithm>
#include <iostream>

#include "catalog/cached_file_state.h"
#include "catalog/package_check.h"
#include "catalog/package_dependencies.h"
#include "catalog/package_files.h"
#include "cli/commands.h"
#include "cli/did_you_mean.h"
#include "cli/json_writer.h"
#include "cli/name_match.h"
#include "cli/printable.h"
#include "formats/files/package_contents_file.h"
#include "formats/files/package_file.h"
#include "game/cache_folder.h"
#include "game/purge_day.h"
#include "platform/time/calendar_day.h"

namespace varnhold {

Selection SelectPackages(const CacheCatalog& catalog, const std::vector<std::string>& patterns) {
    return SelectEntries(catalog, patterns, NameKinds::FileOrPackageName);
}

bool ReportUnmatched(const CacheCatalog& catalog, const Selection& selection) {
    for (const std::string& pattern : selection.unmatched) {
        std::cerr << "varnhold-cli: no cached file matches " << Printable(pattern)
                  << DidYouMean(ClosestNames(catalog, pattern)) << '\n';
    }
    return !selection.unmatched.empty();
}

namespace {

CacheCatalog CatalogOf(const GameInstall& game) {
    // The same cache the other commands read: a native install keeps it in the player's home.
    return ReadGameCatalog(game);
}

std::string JsonOrNull(const std::string& text, bool isNull) {
    return isNull ? "null" : JsonString(text);
}

// What a cached file is, as --json names it.
const char* KindText(FileKind kind) {
    switch (kind) {
        case FileKind::Package:
            return "package";
        case FileKind::Text:
            return "text";
        case FileKind::Other:
            break;
    }
    return "other";
}

// A file of no package's kind is not read as one: info and check say what it is instead.
const char* KindWords(FileKind kind) {
    return kind == FileKind::Text ? "text" : "other file";
}

// How many of a texture package's textures info names; the count tells how many there are.
constexpr size_t kInfoTextureLimit = 8;

// What info tells of a package's objects: nullopt when they cannot be read, or are not for its
// package version (its header's lines say what they can, and check tells of damage).
std::optional<formats::PackageContents> InfoContents(const CacheEntry& entry) {
    std::string error;
    const std::unique_ptr<formats::PackageContentsFile> file =
        formats::PackageContentsFile::Open(std::string(entry.StoredPath), error);
    if (!file)
        return std::nullopt;
    std::optional<formats::PackageContents> contents =
        file->reader().Summary(kInfoTextureLimit).contents;
    if (contents && !contents->shown)
        return std::nullopt;
    return contents;
}

// "256x256 P8": a texture's size and format.
std::string TextureSize(const formats::TextureFacts& texture) {
    return std::to_string(texture.width) + "x" + std::to_string(texture.height) + " " +
           texture.format;
}

// {"width", "height", "format"}, a texture package's textures with their "name" first.
std::string TextureJson(const formats::TextureFacts& texture, bool named) {
    std::string json = "{";
    if (named)
        json += JsonField("name", texture.name) + ", ";
    json += "\"width\": " + std::to_string(texture.width);
    json += ", \"height\": " + std::to_string(texture.height) + ", ";
    return json + JsonField("format", texture.format) + "}";
}

std::string OptionalJson(std::string_view key, const std::optional<std::string>& text) {
    return text ? JsonField(key, *text) : std::string("\"").append(key).append("\": null");
}

// The map's facts, then a texture package's textures, as members of info's JSON object; null
// where the package is no map, is a map, or its objects cannot be read.
std::string ContentsJson(const std::optional<formats::PackageContents>& contents) {
    const formats::MapFacts* map = contents && contents->map ? &*contents->map : nullptr;
    const formats::MapFacts none;
    const formats::MapFacts& facts = map != nullptr ? *map : none;
    std::string json =
        OptionalJson("title", facts.title) + ", " + OptionalJson("author", facts.author) + ", " +
        OptionalJson("players", facts.players) + ", " + OptionalJson("gametype", facts.gameType) +
        ", \"screenshot\": " + (facts.screenshot ? TextureJson(*facts.screenshot, false) : "null");
    if (!contents || map != nullptr)
        return json + ", \"textures\": null, \"texturelist\": null";
    json += ", \"textures\": " + std::to_string(contents->textureCount) + ", \"texturelist\": [";
    for (size_t i = 0; i < contents->textures.size(); ++i)
        json += (i == 0 ? "" : ", ") + TextureJson(contents->textures[i], true);
    return json + "]";
}

// A map's facts ("none" for one it does not set; --json tells that from the text "none"), or a
// texture package's textures; nothing for another package.
void WriteContentsText(const std::optional<formats::PackageContents>& contents) {
    if (!contents)
        return;
    if (contents->map) {
        const formats::MapFacts& map = *contents->map;
        const auto line = [](const char* label, const std::optional<std::string>& text) {
            std::cout << "  " << label << ": " << (text ? Printable(*text) : "none") << '\n';
        };
        line("title", map.title);
        line("author", map.author);
        line("players", map.players);
        line("game type", map.gameType);
        std::cout << "  screenshot: "
                  << (map.screenshot ? Printable(TextureSize(*map.screenshot)) : "none") << '\n';
        return;
    }
    if (contents->textureCount == 0)
        return;
    std::cout << "  textures: " << contents->textureCount << '\n';
    for (const formats::TextureFacts& texture : contents->textures) {
        std::cout << "  texture: " << Printable(texture.name) << ' '
                  << Printable(TextureSize(texture)) << '\n';
    }
}

// `reading` is of a package's kind; for another kind it is not read and is empty.
void WriteInfoJson(const CacheEntry& entry, FileKind kind, const formats::PackageReading& reading,
                   const std::optional<formats::PackageContents>& contents,
                   std::optional<int32_t> purgeDay, int32_t today, bool first) {
    std::cout << (first ? "\n" : ",\n") << "  {" << JsonField("name", entry.FileName) << ", "
              << JsonField("stored", entry.StoredPath) << ", " << PurgeJson(purgeDay, today)
              << ", \"kind\": \"" << KindText(kind) << '"';
    if (!reading.header) {
        std::cout << ", \"version\": null, \"licensee\": null, \"guid\": null, "
                     "\"generations\": null, \"imports\": null, "
                  << ContentsJson(std::nullopt)
                  << ", \"problem\": " << JsonOrNull(reading.problem, kind != FileKind::Package)
                  << "}";
        return;
    }
    const formats::PackageHeader& header = *reading.header;
    std::cout << ", \"version\": " << header.version << ", \"licensee\": " << header.licensee
              << ", \"guid\": " << JsonString(formats::GuidText(header.guid))
              << ", \"generations\": [";
    for (size_t i = 0; i < header.generations.size(); ++i) {
        std::cout << (i == 0 ? "" : ", ") << "{\"exports\": " << header.generations[i].exportCount
                  << ", \"names\": " << header.generations[i].nameCount << "}";
    }
    std::cout << "], \"imports\": [";
    for (size_t i = 0; i < header.imports.size(); ++i)
        std::cout << (i == 0 ? "" : ", ") << JsonString(header.imports[i]);
    std::cout << "], " << ContentsJson(contents) << ", \"problem\": null}";
}

void WriteInfoText(const CacheEntry& entry, FileKind kind, const formats::PackageReading& reading,
                   const std::optional<formats::PackageContents>& contents,
                   std::optional<int32_t> purgeDay, int32_t today) {
    std::cout << Printable(entry.FileName) << "\n  stored: " << Printable(entry.StoredPath) << '\n';
    if (purgeDay) {
        // A day gone by means the game has not started since: the purge comes at its next start.
        std::cout << "  purge: " << DayText(*purgeDay)
                  << (PurgeIsOverdue(*purgeDay, today)
                          ? " (past: the game deletes it when it next starts)\n"
                          : " (the game deletes it then, unless a server uses it before)\n");
    }
    if (kind != FileKind::Package) {
        std::cout << "  kind: " << KindWords(kind) << " (not a package)\n";
        return;
    }
    if (!reading.header) {
        std::cout << "  problem: " << reading.problem << '\n';
        return;
    }
    const formats::PackageHeader& header = *reading.header;
    std::cout << "  version: " << header.version << "\n  licensee: " << header.licensee
              << "\n  guid: " << formats::GuidText(header.guid)
              << "\n  generations: " << header.generations.size();
    for (size_t i = 0; i < header.generations.size(); ++i) {
        std::cout << (i == 0 ? " (" : "; ") << "exports " << header.generations[i].exportCount
                  << ", names " << header.generations[i].nameCount;
    }
    std::cout << (header.generations.empty() ? "" : ")") << "\n  imports:";
    for (size_t i = 0; i < header.imports.size(); ++i)
        std::cout << (i == 0 ? " " : ", ") << Printable(header.imports[i]);
    std::cout << '\n';
    WriteContentsText(contents);
}

// Says on standard error what keeps the needs of `result` from being known or met, and
// returns true when anything does: a package whose header cannot be read, an installed one
// among them. Missing packages are told by the caller's own lines.
bool WarnUnread(const PackageNeeds& result) {
    for (const UnreadPackage& package : result.unread) {
        std::cerr << "varnhold-cli: cannot tell what " << Printable(package.entry->FileName)
                  << " needs: " << package.problem << '\n';
    }
    bool damagedInstall = false;
    for (const PackageNeed& need : result.needs) {
        if (need.found == PackageSource::Installed && !need.problem.empty()) {
            std::cerr << "varnhold-cli: the installed " << Printable(need.file)
                      << " is no sound package: " << need.problem << '\n';
            damagedInstall = true;
        }
    }
    return damagedInstall || !result.unread.empty();
}

bool AnyMissing(const PackageNeeds& result) {
    return std::any_of(result.needs.begin(), result.needs.end(), [](const PackageNeed& need) {
        return need.found == PackageSource::Missing;
    });
}

// One need in deps --json. "file" is the whole path of where the package was found.
void WriteNeedJson(const PackageNeed& need, bool first, std::string_view indent) {
    std::string file = "\"file\": null";
    if (need.found == PackageSource::Installed)
        file = JsonField("file", need.file);
    else if (need.found == PackageSource::Cached)
        file = JsonField("file", need.entry->StoredPath);
    std::cout << (first ? "\n" : ",\n") << indent << "{" << JsonField("package", need.package)
              << ", \"found\": \"" << PackageSourceText(need.found) << "\", " << file
              << ", \"problem\": " << JsonOrNull(need.problem, need.problem.empty()) << "}";
}

// One need in deps' text: tab-separated, every name escaped, as in every line of text.
void WriteNeedText(const PackageNeed& need, std::string_view indent) {
    const bool missing = need.found == PackageSource::Missing;
    std::cout << indent << Printable(need.package) << '\t' << PackageSourceText(need.found) << '\t'
              << (missing ? "-" : Printable(need.file)) << '\n';
}

}  // namespace

int RunInfo(const std::optional<std::string>& game, const std::vector<std::string>& names,
            bool json) {
    const GameInstall install = GameFor(game);
    const CacheCatalog catalog = CatalogOf(install);
    CachedFileStates states(install);
    const Selection selection = SelectPackages(catalog, names);
    bool anyFailed = ReportUnmatched(catalog, selection);
    const int32_t today = LocalToday();

    if (json)
        std::cout << "{\"packages\": [";
    for (size_t i = 0; i < selection.entries.size(); ++i) {
        const CacheEntry& entry = *selection.entries[i];
        const FileKind kind = FileKindOf(entry.FileName, install.routing);
        const formats::PackageReading reading =
            kind == FileKind::Package ? formats::ReadPackageFile(std::string(entry.StoredPath))
                                      : formats::PackageReading();
        const std::optional<int32_t> purgeDay =
            states.Of(entry.FileName, std::string(entry.StoredPath)).purgeDay;
        anyFailed = anyFailed || (kind == FileKind::Package && !reading.header);
        const std::optional<formats::PackageContents> contents =
            reading.header ? InfoContents(entry) : std::nullopt;
        if (json)
            WriteInfoJson(entry, kind, reading, contents, purgeDay, today, i == 0);
        else
            WriteInfoText(entry, kind, reading, contents, purgeDay, today);
    }
    if (json)
        std::cout << (selection.entries.empty() ? "" : "\n") << "]}\n";
    return anyFailed ? kExitFailure : kExitSuccess;
}

int RunCheck(const std::optional<std::string>& given, bool json) {
    const GameInstall game = GameFor(given);
    const CacheCatalog catalog = CatalogOf(game);
    bool anyFailed = false;
    if (json)
        std::cout << "{" << GameJson(game) << ", \"entries\": [";
    for (size_t i = 0; i < catalog.size(); ++i) {
        const CacheEntry& entry = catalog[i];
        const FileKind kind = FileKindOf(entry.FileName, game.routing);
        const std::string problem = kind == FileKind::Package ? CachedPackageProblem(entry) : "";
        anyFailed = anyFailed || !problem.empty();
        if (json) {
            std::cout << (i == 0 ? "\n" : ",\n") << "  {" << JsonField("name", entry.FileName)
                      << ", " << JsonField("stored", entry.StoredPath) << ", \"kind\": \""
                      << KindText(kind)
                      << "\", \"problem\": " << JsonOrNull(problem, problem.empty()) << "}";
        } else if (kind != FileKind::Package) {
            std::cout << "ok " << Printable(entry.FileName) << " (" << KindWords(kind) << ")\n";
        } else if (problem.empty()) {
            std::cout << "ok " << Printable(entry.FileName) << '\n';
        } else {
            std::cout << "problem " << Printable(entry.FileName) << ": " << problem << '\n';
        }
    }
    if (json)
        std::cout << (catalog.empty() ? "" : "\n") << "]}\n";
    return anyFailed ? kExitFailure : kExitSuccess;
}

int RunDeps(const std::optional<std::string>& given, const std::vector<std::string>& names,
            bool json) {
    const GameInstall game = GameFor(given);
    const CacheCatalog catalog = CatalogOf(game);
    const Selection selection = SelectPackages(catalog, names);
    bool failed = ReportUnmatched(catalog, selection);
    // One NAME that matches one cached file gives that file's needs alone in the text, as it
    // always has; otherwise each file matched gets a result of its own, under its own name.
    // --json has one shape whatever matched: a list of the packages, each under its own name.
    const bool several = names.size() > 1 || selection.entries.size() > 1;

    const InstalledPackages installed(game.folder, game.routing);
    if (json)
        std::cout << "{\"packages\": [";
    for (size_t r = 0; r < selection.entries.size(); ++r) {
        const CacheEntry& entry = *selection.entries[r];
        const PackageNeeds result = FindPackageNeeds(catalog, {&entry}, installed, game.routing);
        failed = WarnUnread(result) || failed;
        failed = AnyMissing(result) || failed;
        if (json) {
            std::cout << (r == 0 ? "\n" : ",\n") << "  {" << JsonField("name", entry.FileName)
                      << ", " << JsonField("pattern", selection.patterns[r]) << ", \"needs\": [";
            for (size_t i = 0; i < result.needs.size(); ++i)
                WriteNeedJson(result.needs[i], i == 0, "    ");
            std::cout << (result.needs.empty() ? "" : "\n  ") << "]}";
        } else {
            if (several)
                std::cout << Printable(entry.FileName) << '\n';
            for (const PackageNeed& need : result.needs)
                WriteNeedText(need, several ? "  " : "");
        }
    }
    if (json)
        std::cout << (selection.entries.empty() ? "" : "\n") << "]}\n";
    return failed ? kExitFailure : kExitSuccess;
}

DependencyPlan PlanDependencies(const CacheCatalog& catalog,
                                const std::vector<const CacheEntry*>& chosen,
                                const GameInstall& game) {
    // Only packages need anything; another file is copied (or skipped) as it is.
    std::vector<const CacheEntry*> packages;
    std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(packages),
                 [&](const CacheEntry* entry) {
                     return HasPackageExtension(entry->FileName, game.routing);
                 });
    const PackageNeeds result = FindPackageNeeds(
        catalog, packages, InstalledPackages(game.folder, game.routing), game.routing);

    DependencyPlan plan;
    plan.failed = WarnUnread(result);
    for (const PackageNeed& need : result.needs) {
        if (need.found == PackageSource::Missing) {
            plan.missing.push_back(need.package);
            plan.failed = true;
        } else if (need.found == PackageSource::Cached &&
                   std::find(chosen.begin(), chosen.end(), need.entry) == chosen.end()) {
            plan.install.push_back(need.entry);
        }
    }
    return plan;
}

}  // namespace varnhold
