#include "catalog/package_files.h"

#include "catalog/content_folder.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

bool HasPackageExtension(std::string_view fileName, const ContentRouting& routing) {
    // Every content folder holds packages, and only packages.
    return !routing.FolderNameFor(fileName).empty();
}

std::string PackageNameOf(std::string_view fileName) {
    const std::string extension = ExtensionOf(fileName);
    return std::string(fileName.substr(0, fileName.size() - extension.size()));
}

InstalledPackages::InstalledPackages(const std::string& gameFolder, const ContentRouting& routing)
    : destinations_(gameFolder, routing) {
    const std::string base = IncludeTrailingSlash(gameFolder);
    for (const std::string_view name : routing.ShippedFolders()) {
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
    const auto it = byFoldedName_.find(FoldCase(package));
    if (it == byFoldedName_.end())
        return std::nullopt;
    return it->second;
}

InstalledPackages::Copy InstalledPackages::CopyOf(std::string_view fileName,
                                                  const std::string& storedPath) const {
    Copy copy;
    copy.path = destinations_.Existing(fileName);
    if (copy.path)
        copy.state = InstallStateOf(fileName, storedPath, destinations_);
    return copy;
}

}  // namespace varnhold
