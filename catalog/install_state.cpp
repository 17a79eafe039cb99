/*
 * Decides what stands at a cached file's install destination. InstallDestinations finds and lists
 * each content folder once per folder name, then locates a file by its exact name first and by a
 * case-insensitive listing after. StateOfExisting then compares package GUIDs, or raw bytes when
 * the stored file has no readable header.
 */
#include "catalog/install_state.h"

#include <vector>

#include "catalog/content_folder.h"
#include "catalog/transfer.h"
#include "formats/files/package_file.h"
#include "platform/files/random_access_file.h"

namespace varnhold {

// No, and any value the switch does not name, give "no".
std::string_view InstallStateText(InstallState state) {
    switch (state) {
        case InstallState::Same:
            return "same";
        case InstallState::Other:
            return "other";
        case InstallState::Damaged:
            return "damaged";
        case InstallState::No:
            break;
    }
    return "no";
}

InstallDestinations::InstallDestinations(const std::string& gameFolder,
                                         const ContentRouting& routing)
    : gameFolder_(IncludeTrailingSlash(gameFolder)), routing_(routing) {}

InstallDestinations::Folder& InstallDestinations::FolderFor(std::string_view name) {
    // try_emplace remembers even a folder the game lacks, so it is searched for only once and its
    // path stays empty.
    const auto [it, added] = folders_.try_emplace(std::string(name));
    if (added) {
        const auto found = FindEntryNoCase(gameFolder_, name);
        // A match that is not a folder counts as absent.
        if (found && FolderExists(gameFolder_ + *found)) {
            it->second.path = gameFolder_ + *found + kPathSeparator;
            it->second.listing.emplace(*it->second.path);
        }
    }
    return it->second;
}

std::optional<std::string> InstallDestinations::Existing(std::string_view fileName) {
    const std::string_view contentFolder = routing_.FolderNameFor(fileName);
    if (contentFolder.empty() || !IsPlainFileName(fileName))
        return std::nullopt;
    const Folder& folder = FolderFor(contentFolder);
    if (!folder.path)
        return std::nullopt;
    // The exact name is tried on disk first; the listing is only for a name that differs in case.
    if (const auto onDisk = NameOnDisk(*folder.path, fileName))
        return *folder.path + *onDisk;
    if (const auto found = folder.listing->FindNoCase(fileName))
        return *folder.path + *found;
    return std::nullopt;
}

InstallState InstallStateOf(std::string_view fileName, const std::string& storedPath,
                            InstallDestinations& destinations) {
    // The destination is checked before the stored file is read, so a file with nothing at its
    // destination costs no read; the overload below looks it up again.
    const std::optional<std::string> destination = destinations.Existing(fileName);
    if (!destination)
        return InstallState::No;
    return InstallStateOf(fileName, storedPath, formats::ReadPackageFile(storedPath), destinations);
}

InstallState InstallStateOf(std::string_view fileName, const std::string& storedPath,
                            const formats::PackageReading& cached,
                            InstallDestinations& destinations) {
    const std::optional<std::string> destination = destinations.Existing(fileName);
    if (!destination)
        return InstallState::No;
    return StateOfExisting(storedPath, cached, *destination);
}

InstallState StateOfExisting(const std::string& storedPath, const formats::PackageReading& cached,
                             const std::string& existing) {
    // With a readable cached header, GUIDs alone decide, so the same GUID with other bytes is
    // Same; a destination whose header cannot be read is Damaged.
    if (cached.header) {
        const formats::PackageReading there = formats::ReadPackageFile(existing);
        if (!there.header)
            return InstallState::Damaged;
        return there.header->guid == cached.header->guid ? InstallState::Same : InstallState::Other;
    }
    return SameFileBytes(storedPath, existing) ? InstallState::Same : InstallState::Other;
}

bool SameFileBytes(const std::string& a, const std::string& b) {
    std::string error;
    const auto first = RandomAccessFile::Open(a, error);
    const auto second = RandomAccessFile::Open(b, error);
    // A file that cannot be opened, or a difference in size, means not the same without reading
    // anything.
    if (!first || !second || first->Size() != second->Size())
        return false;
    constexpr size_t kChunk = 256 * 1024;
    std::vector<char> x(kChunk), y(kChunk);
    // Both files are compared in 256 KiB chunks; an empty or failed read, or unequal counts, ends
    // it as different.
    for (uint64_t at = 0; at < first->Size(); at += kChunk) {
        const long long gotX = first->ReadAt(at, x.data(), kChunk);
        const long long gotY = second->ReadAt(at, y.data(), kChunk);
        if (gotX <= 0 || gotX != gotY || !std::equal(x.begin(), x.begin() + gotX, y.begin())) {
            return false;
        }
    }
    return true;
}

}  // namespace varnhold
