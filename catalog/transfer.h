#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/content_folder.h"
#include "catalog/install_state.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"

namespace varnhold {

enum class TransferStatus {
    Copied,           // the destination now holds the stored file
    Kept,             // the destination existed and was left as it was (answered No)
    Failed,           // nothing was written; `reason` says why
    NoContentFolder,  // no content folder takes this kind of file: skipped without a word
    Cancelled,        // the run was stopped at this file: nothing was written for it
    Refused,          // the caller's check refused the stored file (see CopyCheck): nothing
                      // was written
};

struct TransferResult {
    TransferStatus status = TransferStatus::Failed;
    std::string reason;       // plain words, for Failed
    std::string destination;  // where the file went or would have gone
};

// What the replace question is about: the file in the way and what it is.
struct ReplaceQuestionFacts {
    std::string fileName;  // the existing file's name on disk
    std::string folder;    // the folder it stands in, ending with the path separator
    // Next to the file that would replace it: Same (the same package, or the same bytes),
    // Other (another version) or Damaged (not a sound package where a package belongs).
    // nullopt where nothing is known to compare it with.
    std::optional<InstallState> existing;
};

enum class ReplaceChoice {
    Replace,
    Keep,
    Cancel,  // stop the whole run here, keeping what it has done
};

// Asked before an existing destination file is replaced.
using ConfirmReplace = std::function<ReplaceChoice(const ReplaceQuestionFacts&)>;

// The question asked before an existing file is replaced.
std::string ReplaceQuestion(std::string_view fileName);
// What the question adds: where the file in the way is and what it is, e.g.
// "The file in /games/ut/Maps/ is another version."
std::string ReplaceQuestionDetails(const ReplaceQuestionFacts& facts);
// The facts of the file at `destination`, compared with `source` when one is given.
ReplaceQuestionFacts FactsOfExisting(const std::string& destination,
                                     const std::string& source = "");

// A file name from the index that can safely be joined to a folder: not empty, "." or "..",
// and without "/", "\", ":" or control characters.
bool IsPlainFileName(std::string_view name);

// The name a file called `fileName` takes in `folder`, whose `listing` is at hand: that of an
// existing entry matching it without regard to letter case (the exact name first), so that the
// entry is the one asked about and replaced rather than joined by a second file beside it;
// nullopt when the listing holds nothing of that name.
std::optional<std::string> ListedName(const std::string& folder, const FolderListing& listing,
                                      const std::string& fileName);

// Copies a stored file to `destination`. When something already stands there, asks `confirm`
// and replaces it only on Replace. A copy never leaves the destination damaged or half-written.
// A symbolic link in the way is replaced as a link, never written through; a folder is not
// replaced. `progress` hears the bytes as they go and may stop the copy (Cancelled). With
// `check`, the stored file is shown to it before anything else (Refused when it says no); it
// is not shown when the copy fails before the stored file is open.
TransferResult CopyCachedFile(const std::string& source, const std::string& destination,
                              const ConfirmReplace& confirm, const CopyProgress& progress = {},
                              const CopyCheck& check = {});

// One Install or Export: cached files copied one after the other into content folders. What
// the run learns about each content folder (its name on disk, whether it may take files, the
// names in it) is kept for the rest of the run, so each folder is looked at and listed once
// however many files go into it; the listing is kept up to date with the files the run adds.
// A file another program adds meanwhile under the same name is still never replaced unasked.
// The copies go through one FileCopier: made, used and ended on one thread.
class TransferRun {
public:
    // Files go where `routing`, the game's, sends them. Besides each file's own cache folder,
    // nothing goes inside any of `otherCaches` (the other games' caches).
    explicit TransferRun(const ContentRouting& routing, std::vector<std::string> otherCaches = {})
        : routing_(routing), otherCaches_(std::move(otherCaches)) {}

    // Copies one cached file to baseFolder + its content folder + its file name. The content
    // folder and an existing destination file are found without regard to letter case; a
    // missing content folder is created only when `createFolders` is set. Nothing is written
    // inside the cache folder (the folder of `cachePath`). `baseFolder` ends with "/".
    // Cancelled when `confirm` answers Cancel or `progress` stops the copy. `check`, when
    // given, sees the stored file as CopyCachedFile shows it; it is not shown the file when the
    // transfer fails before the stored file is open (no content folder, a folder in the way).
    TransferResult TransferCachedFile(const std::string& fileName, const std::string& cachePath,
                                      const std::string& baseFolder, bool createFolders,
                                      const ConfirmReplace& confirm,
                                      const CopyProgress& progress = {},
                                      const CopyCheck& check = {});

private:
    struct ContentFolder {
        std::string path;     // ends with "/"; "" when the folder cannot take files
        std::string failure;  // why it cannot
        std::optional<FolderListing> listing;  // made when the folder is first looked at
    };
    ContentFolder& FolderFor(const std::string& baseFolder, std::string_view bareName,
                             std::string_view cacheFolder, bool createFolders);
    // Whether copies into `folder` would land in `cacheFolder` or one of the other caches.
    bool InsideACache(const std::string& folder, const std::string& cacheFolder) const;

    ContentRouting routing_;
    std::vector<std::string> otherCaches_;
    std::map<std::string, ContentFolder> folders_;
    std::map<std::string, ContentFolder>::iterator lastFolder_ = folders_.end();
    std::string keyBuffer_;
    FileCopier copier_;
};

// True when copies into `folder` (which need not exist yet) would land inside `cacheFolder`:
// the folder itself, anything below it, or a link to either.
bool IsInsideCacheFolder(const std::string& folder, const std::string& cacheFolder);

// The same for any of `cacheFolders`.
bool IsInsideAnyCacheFolder(const std::string& folder,
                            const std::vector<std::string>& cacheFolders);

}  // namespace varnhold
