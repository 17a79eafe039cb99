#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace varnhold {

enum class TransferStatus {
    Copied,           // the destination now holds the stored file
    Kept,             // the destination existed and was left as it was (answered No)
    Failed,           // nothing was written; `reason` says why
    NoContentFolder,  // no content folder takes this kind of file: skipped without a word
};

struct TransferResult {
    TransferStatus status = TransferStatus::Failed;
    std::string reason;       // plain words, for Failed
    std::string destination;  // where the file went or would have gone
};

// Asked with the name of an existing destination file; true replaces it.
using ConfirmReplace = std::function<bool(const std::string& fileName)>;

// The question asked before an existing file is replaced.
std::string ReplaceQuestion(std::string_view fileName);

// A file name from the index that can safely be joined to a folder: not empty, "." or "..",
// and without "/", "\", ":" or control characters.
bool IsPlainFileName(std::string_view name);

// Copies a stored file to `destination`. When something already stands there, asks `confirm`
// and replaces it only on Yes. A copy never leaves the destination damaged or half-written.
TransferResult CopyCachedFile(const std::string& source, const std::string& destination,
                              const ConfirmReplace& confirm);

// Copies one cached file to baseFolder + its content folder + its file name. The content folder
// and an existing destination file are found without regard to letter case; a missing content
// folder is created only when `createFolders` is set. `baseFolder` ends with "/".
TransferResult TransferCachedFile(const std::string& fileName, const std::string& cachePath,
                                  const std::string& baseFolder, bool createFolders,
                                  const ConfirmReplace& confirm);

}  // namespace varnhold
