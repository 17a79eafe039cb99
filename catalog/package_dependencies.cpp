/*
 * Walks package imports breadth-first from the root cache entries, taking each package name once
 * without regard to case. An import found among the cached packages is checked against the
 * install. If the same GUID is installed, the installed copy answers it. Otherwise the cached one
 * does, and it is queued so its own imports are read. Imports not cached are looked up among the
 * installed packages.
 */
#include "catalog/package_dependencies.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "formats/files/package_file.h"
#include "platform/text/text_case.h"

namespace varnhold {

const char* PackageSourceText(PackageSource source) {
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

PackageNeeds FindPackageNeeds(const CacheCatalog& catalog,
                              const std::vector<const CacheEntry*>& roots,
                              const InstalledPackages& installed, const ContentRouting& routing) {
    // When two cached files share a package name, the first in index order wins.
    std::unordered_map<std::string, const CacheEntry*> cachedByName;
    for (const CacheEntry& entry : catalog) {
        if (HasPackageExtension(entry.FileName, routing))
            cachedByName.try_emplace(FoldCase(PackageNameOf(entry.FileName)), &entry);
    }

    PackageNeeds result;
    std::unordered_set<std::string> seen;
    std::deque<const CacheEntry*> toRead;
    for (const CacheEntry* root : roots) {
        // Roots are marked seen, so an import leading back to a root makes no need.
        seen.insert(FoldCase(PackageNameOf(root->FileName)));
        toRead.push_back(root);
    }
    std::unordered_map<const CacheEntry*, std::string> unreadable;  // each entry read once
    while (!toRead.empty()) {
        const CacheEntry* entry = toRead.front();
        toRead.pop_front();
        const formats::PackageReading reading =
            formats::ReadPackageFile(std::string(entry->StoredPath));
        // A cached entry whose header cannot be read goes once into unread and is remembered for
        // the need that led to it.
        if (!reading.header) {
            result.unread.push_back({entry, reading.problem});
            unreadable.emplace(entry, reading.problem);
            continue;
        }
        for (const std::string& package : reading.header->imports) {
            const std::string folded = FoldCase(package);
            // Only the first import of a name, from whichever package, makes a need.
            if (!seen.insert(folded).second)
                continue;
            PackageNeed need;
            need.package = package;
            if (const auto cached = cachedByName.find(folded); cached != cachedByName.end()) {
                const CacheEntry& file = *cached->second;
                const InstalledPackages::Copy copy =
                    installed.CopyOf(file.FileName, std::string(file.StoredPath));
                need.entry = &file;
                need.installed = copy.state;
                if (copy.state == InstallState::Same) {
                    need.found = PackageSource::Installed;
                    need.file = *copy.path;
                } else {
                    need.found = PackageSource::Cached;
                    need.file = file.FileName;
                    toRead.push_back(&file);
                }
            } else if (const auto path = installed.Find(package)) {
                need.found = PackageSource::Installed;
                need.file = *path;
                // A package found only in the install is not walked for its imports; only its
                // problem is noted.
                need.problem = formats::ReadPackageFile(*path).problem;
            }
            result.needs.push_back(std::move(need));
        }
    }
    // What is wrong with a cached package that could not be read goes with its need as well.
    for (PackageNeed& need : result.needs) {
        if (need.found != PackageSource::Cached)
            continue;
        if (const auto it = unreadable.find(need.entry); it != unreadable.end())
            need.problem = it->second;
    }
    return result;
}

}  // namespace varnhold
