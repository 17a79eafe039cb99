#include "catalog/transfer.h"

#include <cerrno>
#include <cstring>

#include "catalog/content_folder.h"
#include "formats/files/package_file.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

constexpr const char* kInsideCache = "the destination is inside the cache folder";

TransferResult Failure(std::string reason, std::string destination = "") {
    return {TransferStatus::Failed, std::move(reason), std::move(destination)};
}

// The folder part of `path`, ending with the separator; "" when it has none.
std::string_view FolderOf(std::string_view path) {
    const size_t slash = path.rfind(kPathSeparator);
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The content folder `bareName` ("maps") as it stands in `baseFolder`: under that very name, or
// under the name the game ships it with ("Maps", as `routing` has it), neither of which needs
// the base folder listed, or else in any other letter case the listing shows. nullopt when
// there is none; `problem` then says why the base folder could not be listed, if it could not.
std::optional<std::string> FindContentFolder(const std::string& baseFolder,
                                             const std::string& bareName,
                                             const ContentRouting& routing, std::string& problem) {
    if (const auto onDisk = NameOnDisk(baseFolder, bareName))
        return onDisk;
    for (const std::string_view shipped : routing.ShippedFolders()) {
        if (EqualsAsciiNoCase(shipped, bareName) && EntryExists(baseFolder + std::string(shipped)))
            return std::string(shipped);
    }
    const FolderListing listing(baseFolder);
    const std::optional<std::string> found = listing.FindNoCase(bareName);
    if (!found && FolderExists(baseFolder))
        problem = listing.Problem();
    return found;
}

}  // namespace

std::string ReplaceQuestion(std::string_view fileName) {
    return "File " + std::string(fileName) + " already exists, replace it?";
}

std::string ReplaceQuestionDetails(const ReplaceQuestionFacts& facts) {
    if (!facts.existing)
        return "It is in " + facts.folder + ".";
    const std::string where = "The file in " + facts.folder;
    switch (*facts.existing) {
        case InstallState::Same:
            return where + " is the same as this one.";
        case InstallState::Damaged:
            return where + " is damaged.";
        case InstallState::Other:
        case InstallState::No:
            break;
    }
    return where + " is another version.";
}

ReplaceQuestionFacts FactsOfExisting(const std::string& destination, const std::string& source) {
    ReplaceQuestionFacts facts{NamePart(destination), std::string(FolderOf(destination)),
                               std::nullopt};
    if (!source.empty())
        facts.existing = StateOfExisting(source, formats::ReadPackageFile(source), destination);
    return facts;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char ch : name) {
        if (ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 0x20) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ListedName(const std::string& folder, const FolderListing& listing,
                                      const std::string& fileName) {
    const std::optional<std::string> found = listing.FindNoCase(fileName);
    if (!found || *found == fileName)
        return found;
    // Another spelling is listed; the exact one may stand beside it.
    return NameOnDisk(folder, fileName).value_or(*found);
}

bool IsInsideCacheFolder(const std::string& folder, const std::string& cacheFolder) {
    return !cacheFolder.empty() && IsSameOrInsideFolder(folder, cacheFolder);
}

bool IsInsideAnyCacheFolder(const std::string& folder,
                            const std::vector<std::string>& cacheFolders) {
    for (const std::string& cacheFolder : cacheFolders) {
        if (IsInsideCacheFolder(folder, cacheFolder))
            return true;
    }
    return false;
}

namespace {

// CopyCachedFile once the destination is known not to be a folder, through `copier`.
TransferResult CopyOrAsk(FileCopier& copier, const std::string& source,
                         const std::string& destination, const ConfirmReplace& confirm,
                         const CopyProgress& progress, const CopyCheck& check) {
    CopyResult copy = copier.Copy(source, destination, false, progress, check);
    if (copy.outcome == CopyOutcome::DestinationExists) {
        switch (confirm(FactsOfExisting(destination, source))) {
            case ReplaceChoice::Replace:
                break;
            case ReplaceChoice::Keep:
                return {TransferStatus::Kept, "", destination};
            case ReplaceChoice::Cancel:
                return {TransferStatus::Cancelled, "", destination};
        }
        // Shown to the check again: the stored file is opened again.
        copy = copier.Copy(source, destination, true, progress, check);
    }
    switch (copy.outcome) {
        case CopyOutcome::Copied:
            return {TransferStatus::Copied, "", destination};
        case CopyOutcome::Cancelled:
            return {TransferStatus::Cancelled, "", destination};
        case CopyOutcome::Refused:
            return {TransferStatus::Refused, "", destination};
        case CopyOutcome::DestinationExists:
        case CopyOutcome::Failed:
            break;
    }
    return Failure(copy.reason.empty() ? std::strerror(copy.error) : copy.reason, destination);
}

TransferResult CopyWithCopier(FileCopier& copier, const std::string& source,
                              const std::string& destination, const ConfirmReplace& confirm,
                              const CopyProgress& progress, const CopyCheck& check) {
    // Only a folder itself is in the way; a link to one is replaced like any other link.
    if (FolderExistsNoFollow(destination))
        return Failure("a folder of that name is in the way", destination);
    return CopyOrAsk(copier, source, destination, confirm, progress, check);
}

}  // namespace

TransferResult CopyCachedFile(const std::string& source, const std::string& destination,
                              const ConfirmReplace& confirm, const CopyProgress& progress,
                              const CopyCheck& check) {
    FileCopier copier;
    return CopyWithCopier(copier, source, destination, confirm, progress, check);
}

bool TransferRun::InsideACache(const std::string& folder, const std::string& cacheFolder) const {
    return IsInsideCacheFolder(folder, cacheFolder) || IsInsideAnyCacheFolder(folder, otherCaches_);
}

TransferRun::ContentFolder& TransferRun::FolderFor(const std::string& baseFolder,
                                                   std::string_view bareNameText,
                                                   std::string_view cacheFolderText,
                                                   bool createFolders) {
    // Made in a buffer kept from one file to the next; most files go where the one before went.
    std::string& key = keyBuffer_;
    key.assign(baseFolder);
    for (const std::string_view part : {bareNameText, cacheFolderText})
        key.append(1, '\0').append(part);
    key.append(1, '\0').append(1, createFolders ? '+' : '-');
    if (lastFolder_ != folders_.end() && lastFolder_->first == key)
        return lastFolder_->second;
    auto [it, added] = folders_.try_emplace(key);
    lastFolder_ = it;
    ContentFolder& folder = it->second;
    if (!added)
        return folder;

    const std::string bareName(bareNameText);
    const std::string cacheFolder(cacheFolderText);

    // Checked before anything is made, so the cache does not even gain a folder.
    if (InsideACache(baseFolder, cacheFolder)) {
        folder.failure = kInsideCache;
        return folder;
    }
    // "maps" finds the game's own "Maps"; a new folder gets the lower-case name. Messages name
    // the folder as it stands, or would stand, on disk.
    std::string unlisted;  // why the base folder could not be looked through
    const auto existing = FindContentFolder(baseFolder, bareName, routing_, unlisted);
    const std::string name = existing ? *existing : bareName;
    const std::string path = baseFolder + name + kPathSeparator;
    if (!FolderExists(path)) {
        if (existing && EntryExists(baseFolder + *existing)) {
            folder.failure = "the content folder " + *existing + " is not a folder";
        } else if (!unlisted.empty()) {
            // It may well be there in another letter case: neither "does not exist" nor a
            // second folder beside it.
            folder.failure = "cannot list " + FolderNameOf(baseFolder) + " to find the folder " +
                             bareName + ": " + unlisted;
        } else if (!createFolders) {
            folder.failure = "the folder " + name + " does not exist";
        } else if (!CreateFolder(path)) {
            folder.failure =
                "the folder " + name + " cannot be created (" + std::strerror(errno) + ")";
        }
        if (!folder.failure.empty())
            return folder;
    }
    // A content folder that is (or links to) the cache folder or one inside it.
    if (InsideACache(path, cacheFolder)) {
        folder.failure = kInsideCache;
        return folder;
    }
    // Without its listing, a file there in another letter case would go unseen, and a second
    // one appear beside it.
    folder.listing.emplace(path);
    if (!folder.listing->Problem().empty()) {
        folder.failure = "cannot list the folder " + name + ": " + folder.listing->Problem();
        return folder;
    }
    folder.path = path;
    return folder;
}

TransferResult TransferRun::TransferCachedFile(const std::string& fileName,
                                               const std::string& cachePath,
                                               const std::string& baseFolder, bool createFolders,
                                               const ConfirmReplace& confirm,
                                               const CopyProgress& progress,
                                               const CopyCheck& check) {
    const std::string_view folderName = routing_.FolderNameFor(fileName);
    if (folderName.empty())
        return {TransferStatus::NoContentFolder, "", ""};
    if (!IsPlainFileName(fileName))
        return Failure("not a plain file name");

    ContentFolder& folder = FolderFor(baseFolder, folderName, FolderOf(cachePath), createFolders);
    if (!folder.failure.empty())
        return Failure(folder.failure);

    // A name the listing does not hold needs no look for a folder in the way; should one appear
    // meanwhile, the copy refuses it all the same.
    const std::optional<std::string> listed = ListedName(folder.path, *folder.listing, fileName);
    const std::string name = listed.value_or(fileName);
    const std::string destination = folder.path + name;
    TransferResult result =
        listed ? CopyWithCopier(copier_, cachePath, destination, confirm, progress, check)
               : CopyOrAsk(copier_, cachePath, destination, confirm, progress, check);
    if (result.status == TransferStatus::Copied || result.status == TransferStatus::Kept)
        folder.listing->Add(name);
    return result;
}

}  // namespace varnhold
