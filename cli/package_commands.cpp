// info, check and deps, and the plan of install --with-deps.
#include "cli/package_commands.h"

#include <algorithm>
#include <iostream>

#include "catalog/package_check.h"
#include "catalog/package_dependencies.h"
#include "catalog/package_files.h"
#include "catalog/package_header.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/name_match.h"
#include "cli/printable.h"
#include "game/cache_folder.h"

namespace varnhold {

namespace {

CacheCatalog CatalogOf(const std::string& gameFolder) {
    // The same cache the other commands read: a native install keeps it in the player's home.
    return ReadIndexedCatalog(CacheFolderFor(gameFolder));
}

// A NAME given to info or deps is a cached file's name or its package's name ("CTF-Face.unr"
// or "CTF-Face"), with the wildcards and case rules of install.
Selection SelectPackages(const CacheCatalog& catalog, const std::vector<std::string>& patterns) {
    return SelectEntries(catalog, patterns, NameKinds::FileOrPackageName);
}

bool ReportUnmatched(const Selection& selection) {
    for (const std::string& pattern : selection.unmatched)
        std::cerr << "varnhold-cli: no cached file matches " << Printable(pattern) << '\n';
    return !selection.unmatched.empty();
}

std::string JsonOrNull(const std::string& text, bool isNull) {
    return isNull ? "null" : JsonString(text);
}

void WriteInfoJson(const CacheEntry& entry, const PackageReading& reading, bool first) {
    std::cout << (first ? "\n" : ",\n") << "  {\"name\": " << JsonString(entry.FileName)
              << ", \"stored\": " << JsonString(entry.StoredPath);
    if (!reading.header) {
        std::cout << ", \"version\": null, \"licensee\": null, \"guid\": null, "
                     "\"generations\": null, \"imports\": null, \"problem\": "
                  << JsonString(reading.problem) << "}";
        return;
    }
    const PackageHeader& header = *reading.header;
    std::cout << ", \"version\": " << header.version << ", \"licensee\": " << header.licensee
              << ", \"guid\": " << JsonString(GuidText(header.guid)) << ", \"generations\": [";
    for (size_t i = 0; i < header.generations.size(); ++i) {
        std::cout << (i == 0 ? "" : ", ") << "{\"exports\": " << header.generations[i].exportCount
                  << ", \"names\": " << header.generations[i].nameCount << "}";
    }
    std::cout << "], \"imports\": [";
    for (size_t i = 0; i < header.imports.size(); ++i)
        std::cout << (i == 0 ? "" : ", ") << JsonString(header.imports[i]);
    std::cout << "], \"problem\": null}";
}

void WriteInfoText(const CacheEntry& entry, const PackageReading& reading) {
    std::cout << Printable(entry.FileName) << "\n  stored: " << Printable(entry.StoredPath) << '\n';
    if (!reading.header) {
        std::cout << "  problem: " << reading.problem << '\n';
        return;
    }
    const PackageHeader& header = *reading.header;
    std::cout << "  version: " << header.version << "\n  licensee: " << header.licensee
              << "\n  guid: " << GuidText(header.guid)
              << "\n  generations: " << header.generations.size();
    for (size_t i = 0; i < header.generations.size(); ++i) {
        std::cout << (i == 0 ? " (" : "; ") << "exports " << header.generations[i].exportCount
                  << ", names " << header.generations[i].nameCount;
    }
    std::cout << (header.generations.empty() ? "" : ")") << "\n  imports:";
    for (size_t i = 0; i < header.imports.size(); ++i)
        std::cout << (i == 0 ? " " : ", ") << Printable(header.imports[i]);
    std::cout << '\n';
}

const char* SourceText(PackageSource source) {
    switch (source) {
        case PackageSource::Installed:
            return "installed";
        case PackageSource::Cached:
            return "cached";
        case PackageSource::Missing:
            break;
    }
    return "missing";
}

void WarnUnread(const std::vector<UnreadPackage>& unread) {
    for (const UnreadPackage& package : unread) {
        std::cerr << "varnhold-cli: cannot tell what " << Printable(package.entry->FileName)
                  << " needs: " << package.problem << '\n';
    }
}

}  // namespace

int RunInfo(const std::optional<std::string>& game, const std::vector<std::string>& names,
            bool json) {
    const CacheCatalog catalog = CatalogOf(GameFolderFor(game));
    const Selection selection = SelectPackages(catalog, names);
    bool anyFailed = ReportUnmatched(selection);

    if (json)
        std::cout << "{\"packages\": [";
    for (size_t i = 0; i < selection.entries.size(); ++i) {
        const CacheEntry& entry = *selection.entries[i];
        const PackageReading reading = ReadPackageFile(std::string(entry.StoredPath));
        anyFailed = anyFailed || !reading.header;
        if (json)
            WriteInfoJson(entry, reading, i == 0);
        else
            WriteInfoText(entry, reading);
    }
    if (json)
        std::cout << (selection.entries.empty() ? "" : "\n") << "]}\n";
    return anyFailed ? kExitFailure : kExitSuccess;
}

int RunCheck(const std::optional<std::string>& game, bool json) {
    const std::string gameFolder = GameFolderFor(game);
    const CacheCatalog catalog = CatalogOf(gameFolder);
    bool anyFailed = false;
    if (json)
        std::cout << "{\"game\": " << JsonString(gameFolder) << ", \"entries\": [";
    for (size_t i = 0; i < catalog.size(); ++i) {
        const CacheEntry& entry = catalog[i];
        const std::string problem = CachedPackageProblem(entry);
        anyFailed = anyFailed || !problem.empty();
        if (json) {
            std::cout << (i == 0 ? "\n" : ",\n") << "  {\"name\": " << JsonString(entry.FileName)
                      << ", \"stored\": " << JsonString(entry.StoredPath)
                      << ", \"problem\": " << JsonOrNull(problem, problem.empty()) << "}";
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

int RunDeps(const std::optional<std::string>& game, const std::string& name, bool json) {
    const std::string gameFolder = GameFolderFor(game);
    const CacheCatalog catalog = CatalogOf(gameFolder);
    const Selection selection = SelectPackages(catalog, {name});
    if (ReportUnmatched(selection))
        return kExitFailure;

    const PackageNeeds result =
        FindPackageNeeds(catalog, selection.entries, InstalledPackages(gameFolder));
    WarnUnread(result.unread);
    bool anyMissing = !result.unread.empty();
    if (json)
        std::cout << "{\"name\": " << JsonString(name) << ", \"needs\": [";
    for (size_t i = 0; i < result.needs.size(); ++i) {
        const PackageNeed& need = result.needs[i];
        const bool missing = need.found == PackageSource::Missing;
        anyMissing = anyMissing || missing;
        if (json) {
            std::cout << (i == 0 ? "\n" : ",\n") << "  {\"package\": " << JsonString(need.package)
                      << ", \"found\": \"" << SourceText(need.found)
                      << "\", \"file\": " << JsonOrNull(need.file, missing) << "}";
        } else {
            // Tab-separated, every name escaped, as in every line of text.
            std::cout << Printable(need.package) << '\t' << SourceText(need.found) << '\t'
                      << (missing ? "-" : Printable(need.file)) << '\n';
        }
    }
    if (json)
        std::cout << (result.needs.empty() ? "" : "\n") << "]}\n";
    return anyMissing ? kExitFailure : kExitSuccess;
}

DependencyPlan PlanDependencies(const CacheCatalog& catalog,
                                const std::vector<const CacheEntry*>& chosen,
                                const std::string& gameFolder) {
    // Only packages need anything; another file is copied (or skipped) as it is.
    std::vector<const CacheEntry*> packages;
    std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(packages),
                 [](const CacheEntry* entry) { return HasPackageExtension(entry->FileName); });
    const PackageNeeds result = FindPackageNeeds(catalog, packages, InstalledPackages(gameFolder));
    WarnUnread(result.unread);

    DependencyPlan plan;
    plan.failed = !result.unread.empty();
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
