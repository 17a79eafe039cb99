/*
 * Holds the steps shared by the commands that write cached files: choosing entries, checking a
 * stored file for damage, answering the replace question, reporting each file, writing a file made
 * in memory, mapping names onto a folder's letter case, and making a target folder outside every
 * cache. A copy takes DamageCheck::Check() and its result goes to Skipped() afterwards.
 * MayReplace, NotWritten and PlaceWritten run in that order inside WriteWholeFile.
 */
#include "cli/transfer_steps.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "catalog/package_check.h"
#include "cli/name_match.h"
#include "cli/package_commands.h"
#include "cli/printable.h"
#include "formats/files/package_file.h"
#include "game/game_folder.h"
#include "platform/files/file_system.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

// With --all, every catalog entry in catalog order, ignoring names and leaving anyFailed as it
// was; otherwise the selection's entries, with unmatched names able to set anyFailed but never
// clear it. The pointers refer into `catalog`, which must outlive them.
std::vector<const CacheEntry*> ChosenEntries(const CacheCatalog& catalog,
                                             const TransferRequest& request, bool& anyFailed) {
    std::vector<const CacheEntry*> chosen;
    if (request.all) {
        chosen.reserve(catalog.size());
        for (const CacheEntry& entry : catalog)
            chosen.push_back(&entry);
        return chosen;
    }
    Selection selection = SelectEntries(catalog, request.names);
    anyFailed = ReportUnmatched(catalog, selection) || anyFailed;
    return std::move(selection.entries);
}

namespace {

// Whether install and export look for damage in the stored file of `entry` before it is copied.
// A name that cannot be joined to a folder fails as such, whatever its stored file holds.
bool ChecksForDamage(const GameInstall& game, const CacheEntry& entry,
                     const TransferRequest& request) {
    // Files with no content folder or with a name that is not plain fail on other grounds, so no
    // damage check is made for them.
    return !request.damaged && !game.routing.FolderNameFor(entry.FileName).empty() &&
           IsPlainFileName(entry.FileName);
}

void ReportDamaged(const std::string& shown, const std::string& problem) {
    // The catalog's words start with "damaged: " for some faults already.
    constexpr std::string_view kDamaged = "damaged: ";
    // A problem already starting with "damaged: " is printed as it stands; any other gets that
    // prefix once.
    std::cout << "skipped " << shown << ": " << (problem.starts_with(kDamaged) ? "" : kDamaged)
              << Printable(problem) << '\n';
    // Counted like any report line, so it is batched and sent in order with the others.
    ReportLineWritten();
}

}  // namespace

bool SkippedAsDamaged(const GameInstall& game, const CacheEntry& entry,
                      const TransferRequest& request, const std::string& shown) {
    if (!ChecksForDamage(game, entry, request))
        return false;
    // Opens and reads the stored file itself, apart from any copy.
    const std::string problem = CachedPackageProblem(entry);
    if (problem.empty())
        return false;
    ReportDamaged(shown, problem);
    return true;
}

DamageCheck::DamageCheck(const GameInstall& game, const CacheEntry& entry,
                         const TransferRequest& request)
    : entry_(entry) {
    if (!ChecksForDamage(game, entry, request))
        return;
    // Captures this, which is why the object may be neither copied nor moved. Records that the
    // copy's own open file was seen, and lets the copy go on only for a sound package.
    check_ = [this](const CopySource& stored) {
        seen_ = true;
        problem_ = CachedPackageProblem(formats::ReadPackageHeader(stored), entry_.StoredPath);
        return problem_.empty();
    };
}

bool DamageCheck::Skipped(const std::string& shown, const TransferResult& result) {
    // No check was set up, so the transfer's result stands as it is.
    if (!check_)
        return false;
    // Failed before the stored file was open: its damage is told all the same, as when the
    // check came first.
    if (!seen_ && result.status != TransferStatus::Refused)
        problem_ = CachedPackageProblem(entry_);
    // Either the check's finding on the copy's file or, when the copy never opened it, the entry
    // read just above.
    if (problem_.empty())
        return false;
    ReportDamaged(shown, problem_);
    return true;
}

ConfirmReplace ReplaceAnswer(Overwrite overwrite, ProgressLine& progress) {
    // Looked up once, when the function is made, not for each question.
    const bool canAsk = CanAskOnTerminal();
    // What "all" or "skip all" answered for the rest of the run; the function is copied.
    const auto rest = std::make_shared<std::optional<ReplaceChoice>>();
    // `progress` is captured by reference and must outlive every copy of the returned function.
    return [overwrite, canAsk, &progress, rest](const ReplaceQuestionFacts& facts) {
        // Always and Never answer without asking and leave `rest` untouched.
        switch (overwrite) {
            case Overwrite::Always:
                return ReplaceChoice::Replace;
            case Overwrite::Never:
                return ReplaceChoice::Keep;
            case Overwrite::Ask:
                break;
        }
        if (!canAsk)
            return ReplaceChoice::Keep;
        // An earlier "all" or "skip all" answers every later question without asking.
        if (*rest)
            return **rest;
        // Takes the progress line away so that the question starts at the left of a clean line.
        progress.Clear();
        // The window's own question, then where the file in the way is and what it is.
        switch (AskReplace(ReplaceQuestion(Printable(facts.fileName)) + " " +
                           Printable(ReplaceQuestionDetails(facts)))) {
            case ReplaceReply::Yes:
                return ReplaceChoice::Replace;
            case ReplaceReply::No:
                return ReplaceChoice::Keep;
            case ReplaceReply::All:
                *rest = ReplaceChoice::Replace;
                return ReplaceChoice::Replace;
            case ReplaceReply::SkipAll:
                *rest = ReplaceChoice::Keep;
                return ReplaceChoice::Keep;
            // Quit leaves the switch and ends as Cancel, which stops the run at this file.
            case ReplaceReply::Quit:
                break;
        }
        return ReplaceChoice::Cancel;
    };
}

bool ReportFile(std::string_view verb, const std::string& shown, const TransferResult& result) {
    // Made whole, then written in one piece: each << into std::cout is a call into stdio of its
    // own, which on an install of thousands of small files adds up.
    std::string line;
    // Copied, Kept and NoContentFolder return false below; Failed and Cancelled return true.
    switch (result.status) {
        case TransferStatus::Copied:
            line.append(verb).append(" ").append(shown).append(" -> ");
            AppendPrintable(line, result.destination);
            break;
        case TransferStatus::Kept:
            line.append("kept ").append(shown);
            break;
        case TransferStatus::NoContentFolder:
            line.append("skipped ").append(shown).append(": no content folder takes it");
            break;
        case TransferStatus::Failed:
            line.append("failed ").append(shown).append(": ");
            AppendPrintable(line, result.reason);
            break;
        case TransferStatus::Cancelled:
            line.append("cancelled ").append(shown);
            break;
        case TransferStatus::Refused:
            // Refused by a check, which tells why itself (DamageCheck).
            return true;
    }
    line += '\n';
    // A single write, then counted for batching so that held lines still go before a question or
    // standard error.
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    ReportLineWritten();
    return result.status == TransferStatus::Failed || result.status == TransferStatus::Cancelled;
}

ReplaceChoice MayReplace(const std::string& destination, const ConfirmReplace& confirm,
                         bool& exists) {
    // `exists` is set on every call; `confirm` is asked only when something stands at
    // `destination`.
    exists = EntryExists(destination);
    return exists ? confirm(FactsOfExisting(destination)) : ReplaceChoice::Replace;
}

std::optional<TransferResult> NotWritten(ReplaceChoice choice, const std::string& destination) {
    switch (choice) {
        case ReplaceChoice::Replace:
            break;
        case ReplaceChoice::Keep:
            return TransferResult{TransferStatus::Kept, "", destination};
        case ReplaceChoice::Cancel:
            return TransferResult{TransferStatus::Cancelled, "", destination};
    }
    // Only Replace leaves the file to be written.
    return std::nullopt;
}

TransferResult PlaceWritten(WholeFileWriter& file, bool replace, const std::string& destination) {
    // Place may still find something standing there when `replace` is false, which is told as
    // Kept.
    const CopyResult placed = file.Place(replace);
    switch (placed.outcome) {
        case CopyOutcome::Copied:
            return {TransferStatus::Copied, "", destination};
        case CopyOutcome::DestinationExists:
            return {TransferStatus::Kept, "", destination};
        case CopyOutcome::Failed:
        case CopyOutcome::Cancelled:
        case CopyOutcome::Refused:  // a writer has no check
            break;
    }
    return {TransferStatus::Failed, placed.reason, destination};
}

TransferResult WriteWholeFile(const std::string& destination, std::string_view bytes,
                              const ConfirmReplace& confirm) {
    bool replace = false;
    if (std::optional<TransferResult> kept =
            NotWritten(MayReplace(destination, confirm, replace), destination))
        return *kept;
    WholeFileWriter file(destination);
    if (!file.ok() || !file.Write(bytes.data(), bytes.size()))
        return {TransferStatus::Failed, file.failure().reason, destination};
    return PlaceWritten(file, replace, destination);
}

std::string CannotRead(std::string_view whose, std::string error) {
    // Only a leading ASCII capital is lowered: "No such file" becomes "no such file"; an empty
    // error stays empty.
    if (!error.empty() && error[0] >= 'A' && error[0] <= 'Z')
        error[0] = static_cast<char>(error[0] - 'A' + 'a');
    return "cannot read " + std::string(whose) + ": " + error;
}

FolderNames::FolderNames(const std::string& folder) : folder_(folder), listing_(folder) {
    // The listing is made once, in the constructor; a failure is kept for PathFor's callers to
    // report.
    if (!listing_.Problem().empty())
        problem_ = "cannot list the folder " + FolderNameOf(folder) + ": " + listing_.Problem();
}

std::string FolderNames::PathFor(const std::string& name) const {
    if (!problem_.empty())
        return "";
    // The listed entry matching `name` in another letter case wins, so that entry is asked about
    // and replaced rather than a second file being made beside it.
    return folder_ + ListedName(folder_, listing_, name).value_or(name);
}

void FolderNames::Placed(const std::string& path) {
    // Adds the placed name to the listing, so a later name differing only in letter case maps to
    // this file.
    listing_.Add(NamePart(path));
}

std::string MakeFolder(const std::string& target, std::string_view what) {
    // "" would turn into "/", the root folder.
    if (target.empty())
        throw CommandError(std::string(what) + " must not be empty", kExitUsage);
    // The returned folder always ends with a separator, ready for names to be appended.
    const std::string folder = IncludeTrailingSlash(target);
    if (!FolderExists(folder)) {
        // Something that is not a folder stands at `target`, so nothing is created.
        if (EntryExists(target))
            throw CommandError(target + " is not a folder", kExitUsage);
        if (!CreateFolder(folder))
            throw CommandError("cannot create " + target + ": " + std::strerror(errno), kExitUsage);
    }
    return folder;
}

std::vector<std::string> CacheFoldersOfEveryGame(const GameInstall* game) {
    std::vector<std::string> caches;
    // The game worked on comes first, then the cache folder of each install found.
    if (game != nullptr)
        caches.push_back(game->cacheFolder);
    for (const FoundGame& found : FindAllGameFolders().installs)
        caches.push_back(DescribeGameFolder(found.folder, found.game).cacheFolder);
    return caches;
}

void RefuseCacheFolders(const std::string& target, const std::string& folder,
                        const std::vector<std::string>& caches) {
    if (IsInsideAnyCacheFolder(folder, caches))
        throw CommandError(target + " is inside the game's cache folder", kExitUsage);
}

std::string MakeExportFolder(const std::string& target, const std::vector<std::string>& caches) {
    // The cache check comes before MakeFolder so that nothing is created inside a cache; an empty
    // target is left to MakeFolder's own error.
    if (!target.empty())
        RefuseCacheFolders(target, IncludeTrailingSlash(target), caches);
    return MakeFolder(target, "the export folder");
}

}  // namespace varnhold
