/*
 * Sorts cached file names by extension against the game's content routing, turns file names into
 * package names, and indexes the packages the game already has. InstalledPackages lists each
 * routed content folder once, at construction, into a map keyed by case-folded package name. Find
 * reads only that map, while CopyOf asks the install destinations what stands where a cached file
 * would go.
 */
#include "catalog/package_files.h"

#include "catalog/content_folder.h"
#include "game/game_family.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

bool HasPackageExtension(std::string_view fileName, const ContentRouting& routing) {
    // Every content folder holds packages, and only packages.
    return !routing.FolderNameFor(fileName).empty();
}

FileKind FileKindOf(std::string_view fileName, const ContentRouting& routing) {
    if (HasPackageExtension(fileName, routing))
        return FileKind::Package;
    const std::string_view extension = ExtensionIn(fileName);
    if (extension.empty())
        return FileKind::Other;
    // An extension any game of the family routes counts as a package, even one this game's routing
    // does not name.
    for (const GameDescription& game : GameFamily()) {
        for (const ContentRoute& route : game.routes) {
            if (EqualsAsciiNoCase(extension, route.extension))
                return FileKind::Package;
        }
    }
    // English and the translations the games ship, and plain text.
    constexpr std::string_view kTextExtensions[] = {".int", ".det", ".est", ".frt", ".itt",
                                                    ".kot", ".smt", ".tmt", ".txt"};
    for (const std::string_view text : kTextExtensions) {
        if (EqualsAsciiNoCase(extension, text))
            return FileKind::Text;
    }
    return FileKind::Other;
}

std::string PackageNameOf(std::string_view fileName) {
    const std::string extension = ExtensionOf(fileName);
    // Drops as many trailing bytes as the extension has: "CTF-Face.unr" (12) less ".unr" (4) keeps
    // "CTF-Face".
    return std::string(fileName.substr(0, fileName.size() - extension.size()));
}

InstalledPackages::InstalledPackages(const std::string& gameFolder, const ContentRouting& routing)
    : destinations_(gameFolder, routing) {
    const std::string base = IncludeTrailingSlash(gameFolder);
    for (const std::string_view name : routing.ShippedFolders()) {
        // A routed folder the game lacks is skipped, not an error.
        const std::optional<std::string> found = FindEntryNoCase(base, name);
        if (!found)
            continue;
        const std::string folder = base + *found + kPathSeparator;
        for (const std::string& file : FolderEntryNames(folder)) {
            if (HasPackageExtension(file, routing) && FileExists(folder + file))
                byFoldedName_.try_emplace(FoldCase(PackageNameOf(file)), folder + file);
        }
    }
}

std::optional<std::string> InstalledPackages::Find(std::string_view package) const {
    // Folding the query as the keys were folded lets "core" find "Core".
    const auto it = byFoldedName_.find(FoldCase(package));
    if (it == byFoldedName_.end())
        return std::nullopt;
    return it->second;
}

InstalledPackages::Copy InstalledPackages::CopyOf(std::string_view fileName,
                                                  const std::string& storedPath) const {
    Copy copy;
    copy.path = destinations_.Existing(fileName);
    // With nothing at the destination the state stays InstallState::No and the path empty.
    if (copy.path)
        copy.state = InstallStateOf(fileName, storedPath, destinations_);
    return copy;
}

}  // namespace varnhold
