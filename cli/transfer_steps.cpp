#include "cli/transfer_steps.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/name_match.h"
#include "cli/printable.h"
#include "game/game_folder.h"
#include "platform/files/file_system.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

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
    for (const std::string& pattern : selection.unmatched) {
        std::cerr << "varnhold-cli: no cached file matches " << Printable(pattern) << '\n';
        anyFailed = true;
    }
    return std::move(selection.entries);
}

ConfirmReplace ReplaceAnswer(Overwrite overwrite, ProgressLine& progress) {
    const bool canAsk = CanAskOnTerminal();
    return [overwrite, canAsk, &progress](const ReplaceQuestionFacts& facts) {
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
        progress.Clear();
        return AskYesNo(ReplaceQuestion(Printable(facts.fileName))) ? ReplaceChoice::Replace
                                                                    : ReplaceChoice::Keep;
    };
}

bool ReportFile(std::string_view verb, const std::string& shown, const TransferResult& result) {
    switch (result.status) {
        case TransferStatus::Copied:
            std::cout << verb << ' ' << shown << " -> " << Printable(result.destination) << '\n';
            break;
        case TransferStatus::Kept:
            std::cout << "kept " << shown << '\n';
            break;
        case TransferStatus::NoContentFolder:
            std::cout << "skipped " << shown << ": no content folder takes it\n";
            break;
        case TransferStatus::Failed:
            std::cout << "failed " << shown << ": " << Printable(result.reason) << '\n';
            break;
        case TransferStatus::Cancelled:
            std::cout << "cancelled " << shown << '\n';
            break;
    }
    std::cout.flush();
    return result.status == TransferStatus::Failed;
}

std::optional<bool> MayReplace(const std::string& destination, const ConfirmReplace& confirm) {
    if (!EntryExists(destination))
        return false;
    if (confirm(FactsOfExisting(destination)) != ReplaceChoice::Replace)
        return std::nullopt;
    return true;
}

TransferResult PlaceWritten(WholeFileWriter& file, bool replace, const std::string& destination) {
    const CopyResult placed = file.Place(replace);
    switch (placed.outcome) {
        case CopyOutcome::Copied:
            return {TransferStatus::Copied, "", destination};
        case CopyOutcome::DestinationExists:
            return {TransferStatus::Kept, "", destination};
        case CopyOutcome::Failed:
        case CopyOutcome::Cancelled:
            break;
    }
    return {TransferStatus::Failed, placed.reason, destination};
}

TransferResult WriteWholeFile(const std::string& destination, std::string_view bytes,
                              const ConfirmReplace& confirm) {
    const std::optional<bool> replace = MayReplace(destination, confirm);
    if (!replace)
        return {TransferStatus::Kept, "", destination};
    WholeFileWriter file(destination);
    if (!file.ok() || !file.Write(bytes.data(), bytes.size()))
        return {TransferStatus::Failed, file.failure().reason, destination};
    return PlaceWritten(file, *replace, destination);
}

std::string CannotRead(std::string_view whose, std::string error) {
    if (!error.empty() && error[0] >= 'A' && error[0] <= 'Z')
        error[0] = static_cast<char>(error[0] - 'A' + 'a');
    return "cannot read " + std::string(whose) + ": " + error;
}

FolderNames::FolderNames(const std::string& folder) : folder_(folder), listing_(folder) {
    if (!listing_.Problem().empty())
        problem_ = "cannot list the folder " + FolderNameOf(folder) + ": " + listing_.Problem();
}

std::string FolderNames::PathFor(const std::string& name) const {
    if (!problem_.empty())
        return "";
    return folder_ + ListedName(folder_, listing_, name).value_or(name);
}

void FolderNames::Placed(const std::string& path) {
    listing_.Add(NamePart(path));
}

std::string MakeFolder(const std::string& target, std::string_view what) {
    // "" would turn into "/", the root folder.
    if (target.empty())
        throw CommandError(std::string(what) + " must not be empty", kExitUsage);
    const std::string folder = IncludeTrailingSlash(target);
    if (!FolderExists(folder)) {
        if (EntryExists(target))
            throw CommandError(target + " is not a folder", kExitUsage);
        if (!CreateFolder(folder))
            throw CommandError("cannot create " + target + ": " + std::strerror(errno), kExitUsage);
    }
    return folder;
}

std::vector<std::string> CacheFoldersOfEveryGame(const GameInstall* game) {
    std::vector<std::string> caches;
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
    if (!target.empty())
        RefuseCacheFolders(target, IncludeTrailingSlash(target), caches);
    return MakeFolder(target, "the export folder");
}

}  // namespace varnhold
