#pragma once

// The steps every command that writes cached files somewhere shares (install, export and
// export --as): which cached files a request chooses, how the question before replacing a file
// is answered, and the export folder made safely.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/transfer.h"
#include "cli/commands.h"
#include "cli/progress_and_questions.h"
#include "game/game_install.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

// The cached files `request` names (all of them with --all), in index order, each once. Each
// NAME that matched nothing is told on standard error and sets `anyFailed`.
std::vector<const CacheEntry*> ChosenEntries(const CacheCatalog& catalog,
                                             const TransferRequest& request, bool& anyFailed);

// Unless `request` asks for damaged files too (--damaged): when the stored file of `entry`, a
// file a content folder takes, is damaged, says so with "skipped NAME: damaged: PROBLEM" in the
// catalog's words (as check gives them) and returns true; the file is then not written
// anywhere. `shown` is the name made Printable. Reads the stored file's header.
bool SkippedAsDamaged(const GameInstall& game, const CacheEntry& entry,
                      const TransferRequest& request, const std::string& shown);

// SkippedAsDamaged for a file about to be copied, made on the copy's own open stored file
// rather than on one opened for the check alone. Give Check() to the copy, then ask Skipped()
// with the copy's result. Neither copied nor moved: the check refers to it.
class DamageCheck {
public:
    DamageCheck(const GameInstall& game, const CacheEntry& entry, const TransferRequest& request);
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

    // What the copy is to show the stored file to; empty where SkippedAsDamaged reads nothing.
    const CopyCheck& Check() const { return check_; }
    // After the transfer of the file, which gave `result`: true, once the line is said as
    // SkippedAsDamaged says it, when the stored file is damaged; false when the result stands.
    // A transfer that failed before the stored file was open (a folder in the way, a stored
    // file that cannot be read) has it read here, so a damaged file is told as such whatever
    // else stands in its way, as when the check came first.
    bool Skipped(const std::string& shown, const TransferResult& result);

private:
    const CacheEntry& entry_;
    CopyCheck check_;
    bool seen_ = false;    // the check saw the stored file
    std::string problem_;  // what it found, "" for a sound package
};

// The answer to "replace this file?" as --overwrite says: always yes, never no, or asked on the
// terminal with the progress line taken away first, with where the file in the way is and what
// it is; without a terminal to ask on, no, so a script never hangs on a question. "all" and
// "skip all" answer every later question of the run; "quit" answers Cancel: the command stops
// at that file ("cancelled NAME"), keeping what it did, and exits with status 1.
ConfirmReplace ReplaceAnswer(Overwrite overwrite, ProgressLine& progress);

// One file's report line, sent on as ReportLineWritten says (at once to a terminal, in batches
// into a pipe or file, always before a question or anything on standard error, so that their
// order is kept): "VERB NAME -> DESTINATION", "kept NAME",
// "skipped NAME: no content folder takes it", "failed NAME: REASON" or "cancelled NAME" (the
// run stops there). `shown` is the name made Printable; the destination and reason are made so
// here. True when the file failed or the run was cancelled; also for Refused, which says
// nothing here (the check that refused tells why).
bool ReportFile(std::string_view verb, const std::string& shown, const TransferResult& result);

// Before a file is written to `destination`: Replace when nothing stands there (`exists` false)
// or when something does and `confirm` says it may be replaced; else Keep, or Cancel to stop
// the run. Placing the file checks again (see PlaceWritten).
ReplaceChoice MayReplace(const std::string& destination, const ConfirmReplace& confirm,
                         bool& exists);

// What becomes of a file at `destination` the answer `choice` does not let be written: Kept
// for Keep, Cancelled for Cancel; nullopt for Replace, when it is written.
std::optional<TransferResult> NotWritten(ReplaceChoice choice, const std::string& destination);

// `file`, written whole, given the name `destination` (replacing what stands there only with
// `replace`): Copied, Kept when something stands there and is not to be replaced, or Failed
// with the reason.
TransferResult PlaceWritten(WholeFileWriter& file, bool replace, const std::string& destination);

// `bytes` made in memory written as the file `destination`, whole or not at all: asked about
// with `confirm` as MayReplace does, then placed as PlaceWritten does.
TransferResult WriteWholeFile(const std::string& destination, std::string_view bytes,
                              const ConfirmReplace& confirm);

// "cannot read WHOSE: ERROR", the error of a failed open in small letters as report lines have
// them ("cannot read the stored file: no such file or directory").
std::string CannotRead(std::string_view whose, std::string error);

// The files a command packs or unpacks into one folder, by their names there: a file whose name
// stands in the folder in another letter case goes to that entry (see ListedName), which is
// then the one asked about and replaced, as for a copy; the files the run places are counted in
// as it places them, so that two of one name in different letter case meet too.
class FolderNames {
public:
    // `folder` ends with the path separator; it is listed once, now.
    explicit FolderNames(const std::string& folder);
    // Where a file called `name` goes: the folder's entry of that name in any letter case, else
    // the name itself. "" when the folder could not be listed: Problem() then tells why.
    std::string PathFor(const std::string& name) const;
    // Counts in the file just placed at `path`, a PathFor answer.
    void Placed(const std::string& path);
    // "cannot list the folder NAME: REASON" for a report line, or "" when it was listed.
    const std::string& Problem() const { return problem_; }

private:
    std::string folder_;
    FolderListing listing_;
    std::string problem_;
};

// The folder `target`, made when missing, ending with "/"; a usage error (exit 2) when it is
// empty, is not a folder, or cannot be made. `what` names it in the error ("the export folder").
std::string MakeFolder(const std::string& target, std::string_view what);

// The cache folders no command writes into: that of `game`, the one it works on (when there is
// one), and that of every install found, as where --all lists them.
std::vector<std::string> CacheFoldersOfEveryGame(const GameInstall* game);

// A usage error (exit 2), "TARGET is inside the game's cache folder", when `folder`, where
// TARGET puts what it writes (it need not exist yet), is or would be inside one of `caches`:
// checked before anything is made, so a cache gains nothing, not even a folder.
void RefuseCacheFolders(const std::string& target, const std::string& folder,
                        const std::vector<std::string>& caches);

// The folder TARGET for export, made when missing, ending with "/". A usage error (exit 2)
// when TARGET is empty, is or would be inside one of `caches` (see RefuseCacheFolders), is not
// a folder, or cannot be made.
std::string MakeExportFolder(const std::string& target, const std::vector<std::string>& caches);

}  // namespace varnhold
