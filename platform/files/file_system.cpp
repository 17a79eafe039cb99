#include "platform/files/file_system.h"

namespace varnhold {

std::string IncludeTrailingSlash(std::string path) {
    // "/" ends a folder on Windows too.
    if (path.empty() || (path.back() != kPathSeparator && path.back() != '/'))
        path += kPathSeparator;
    return path;
}

std::string NamePart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FolderNameOf(std::string_view path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.remove_suffix(1);
    const std::string name = NamePart(trimmed);
    return name.empty() ? std::string(path) : name;
}

FolderListing::FolderListing(const std::string& folder) {
    if (const auto names = ListFolderEntryNames(folder, problem_)) {
        for (const std::string& name : *names)
            Add(name);
    }
}

std::optional<std::string> FolderListing::FindNoCase(std::string_view name) const {
    const auto it = byFoldedName_.find(FileSystemCaseKey(name));
    if (it == byFoldedName_.end())
        return std::nullopt;
    return it->second;
}

void FolderListing::Add(const std::string& name) {
    // Among names that differ only in case (a case-sensitive folder, or Wine on a Linux file
    // system), keep the smallest, whatever order the folder lists them in.
    auto [it, added] = byFoldedName_.try_emplace(FileSystemCaseKey(name), name);
    if (!added && name < it->second)
        it->second = name;
}

}  // namespace varnhold
