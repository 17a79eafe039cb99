#include "transfer.h"

#include <cerrno>
#include <cstring>

#include "content_folder.h"
#include "file_copy.h"
#include "file_system.h"

namespace varnhold {

namespace {

TransferResult Failure(std::string reason, std::string destination = "") {
    return {TransferStatus::Failed, std::move(reason), std::move(destination)};
}

}  // namespace

std::string ReplaceQuestion(std::string_view fileName) {
    return "File " + std::string(fileName) + " already exists, replace it?";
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

TransferResult CopyCachedFile(const std::string& source, const std::string& destination,
                              const ConfirmReplace& confirm) {
    if (FolderExists(destination))
        return Failure("a folder of that name is in the way", destination);
    CopyResult copy = CopyFileSafely(source, destination, false);
    if (copy.outcome == CopyOutcome::DestinationExists) {
        if (!confirm(NamePart(destination)))
            return {TransferStatus::Kept, "", destination};
        copy = CopyFileSafely(source, destination, true);
    }
    if (copy.outcome == CopyOutcome::Copied)
        return {TransferStatus::Copied, "", destination};
    return Failure(copy.reason.empty() ? std::strerror(copy.error) : copy.reason, destination);
}

TransferResult TransferCachedFile(const std::string& fileName, const std::string& cachePath,
                                  const std::string& baseFolder, bool createFolders,
                                  const ConfirmReplace& confirm) {
    const std::string folderName = ContentFolderFor(fileName);
    if (folderName.empty())
        return {TransferStatus::NoContentFolder, "", ""};
    if (!IsPlainFileName(fileName))
        return Failure("not a plain file name");

    // "maps/" finds the game's own "Maps/"; a new folder gets the lower-case name.
    const std::string bareName = folderName.substr(0, folderName.size() - 1);
    const auto existing = FindEntryNoCase(baseFolder, bareName);
    const std::string folder = baseFolder + (existing ? *existing : bareName) + kPathSeparator;
    if (!FolderExists(folder)) {
        if (existing && EntryExists(baseFolder + *existing)) {
            return Failure("the content folder " + *existing + " is not a folder");
        }
        if (!createFolders)
            return Failure("the folder " + folderName + " does not exist");
        if (!CreateFolder(folder)) {
            return Failure("the folder " + folderName + " cannot be created (" +
                           std::strerror(errno) + ")");
        }
    }

    const auto existingFile = FindEntryNoCase(folder, fileName);
    return CopyCachedFile(cachePath, folder + (existingFile ? *existingFile : fileName), confirm);
}

}  // namespace varnhold
