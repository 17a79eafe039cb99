// export --as: the chosen cached files as one zip archive, or as the .uz2 or .uz files of a
// redirect server, each written whole or not at all.
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/transfer.h"
#include "cli/pack_commands.h"
#include "cli/printable.h"
#include "cli/progress_and_questions.h"
#include "cli/transfer_steps.h"
#include "formats/export_formats.h"
#include "formats/files/file_byte_stream.h"
#include "formats/files/zip_archive_writer.h"
#include "formats/portable_file_name.h"
#include "game/game_family.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"
#include "platform/files/random_access_file.h"
#include "platform/files/whole_file_writer.h"
#include "platform/text/text_case.h"
#include "platform/threads/worker_pool.h"

namespace varnhold {

namespace {

using formats::CodecFault;
using formats::CodecResult;

constexpr const char* kNotPlain = "not a plain file name";

std::optional<RandomAccessFile> OpenStored(const CacheEntry& entry, std::string& reason) {
    std::string error;
    std::optional<RandomAccessFile> file =
        RandomAccessFile::Open(std::string(entry.StoredPath), error);
    if (!file)
        reason = CannotRead("the stored file", error);
    return file;
}

// Why reading a stored file failed: it changed meanwhile, or it could not be read.
std::string StoredReadFailure(const formats::FileByteReader& stored) {
    return stored.changed() ? kStoredFileChanged : CannotRead("the stored file", stored.failure());
}

// Why a codec call failed, in the words of whichever side failed.
std::string CodecFailure(const CodecResult& result, const formats::FileByteReader& stored,
                         const formats::WholeFileByteWriter& packed,
                         const formats::ScratchSpillStore* spill) {
    switch (result.fault) {
        case CodecFault::ReadFailed:
            return StoredReadFailure(stored);
        case CodecFault::WriteFailed:
            if (spill != nullptr && !spill->failure().empty())
                return "cannot write the working file: " + spill->failure();
            return packed.failure().empty() ? result.problem : packed.failure();
        case CodecFault::LargerThanInput:
            return "its .uz would be larger than the file itself, which older game clients "
                   "cannot read";
        case CodecFault::NotAFileName:
            return kNotPlain;
        default:
            return result.problem;
    }
}

// One cached file packed into `destination` (NAME and the format's extension in the target
// folder).
TransferResult PackOne(const CacheEntry& entry, const std::string& destination,
                       const formats::ExportFormat& format, const std::string& folder,
                       WorkerPool& pool, const ConfirmReplace& confirm) {
    const auto outcome = [&destination](TransferStatus status, std::string reason = "") {
        return TransferResult{status, std::move(reason), destination};
    };
    std::string reason;
    std::optional<RandomAccessFile> stored = OpenStored(entry, reason);
    if (!stored)
        return outcome(TransferStatus::Failed, reason);
    // An early answer, so a file is not packed only to be thrown away; placing it checks again.
    const std::optional<bool> replace = MayReplace(destination, confirm);
    if (!replace)
        return outcome(TransferStatus::Kept);
    WholeFileWriter file(destination);
    if (!file.ok())
        return outcome(TransferStatus::Failed, file.failure().reason);
    formats::FileByteReader reader(*stored);
    formats::WholeFileByteWriter writer(file);
    // A coded stream that waits between a packer's passes waits on disk, beside the output.
    std::optional<formats::ScratchSpillStore> spill;
    bool spillRefused = false;
    const auto makeSpill = [&]() -> formats::SpillStore* {
        spill.emplace(folder);
        spillRefused = !spill->failure().empty();
        return spillRefused ? nullptr : &*spill;
    };
    const CodecResult result =
        format.pack(reader, writer, {.name = entry.FileName, .pool = &pool, .spill = makeSpill});
    if (spillRefused)
        return outcome(TransferStatus::Failed, "cannot make a working file: " + spill->failure());
    if (!result.ok())
        return outcome(TransferStatus::Failed,
                       CodecFailure(result, reader, writer, spill ? &*spill : nullptr));
    return PlaceWritten(file, *replace, destination);
}

// A report line for a file that has no destination of its own to show.
bool Report(const std::string& shown, TransferStatus status, const std::string& reason = "") {
    return ReportFile("packed", shown, {status, reason, ""});
}

// Each file packed on its own into TARGET/NAME and the format's extension.
int PackEachFile(const GameInstall& game, const std::string& target,
                 const formats::ExportFormat& format, const TransferRequest& request) {
    const std::string folder = MakeExportFolder(target, CacheFoldersOfEveryGame(&game));
    const CacheCatalog catalog = ReadGameCatalog(game);
    bool anyFailed = false;
    const std::vector<const CacheEntry*> chosen = ChosenEntries(catalog, request, anyFailed);

    WorkerPool pool;
    ProgressLine progress(chosen.size());
    const ConfirmReplace confirm = ReplaceAnswer(request.overwrite, progress);
    FolderNames names(folder);
    for (size_t i = 0; i < chosen.size(); ++i) {
        const CacheEntry& entry = *chosen[i];
        const std::string shown = Printable(entry.FileName);
        const std::string destination =
            names.PathFor(std::string(entry.FileName) + std::string(format.extension));
        progress.Show(i, shown);
        TransferResult packed{TransferStatus::Failed, kNotPlain, destination};
        if (game.routing.FolderNameFor(entry.FileName).empty())
            packed.status = TransferStatus::NoContentFolder;
        else if (!formats::IsPortableFileName(entry.FileName))
            packed.reason = kNotPlain;
        else if (destination.empty())
            packed.reason = names.Problem();
        else
            packed = PackOne(entry, destination, format, folder, pool, confirm);
        if (packed.status == TransferStatus::Copied || packed.status == TransferStatus::Kept)
            names.Placed(destination);
        progress.Clear();
        anyFailed = ReportFile("packed", shown, packed) || anyFailed;
    }
    return anyFailed ? kExitFailure : kExitSuccess;
}

// What goes into the archive: each file under its content folder's path, the later of two
// files with one path (in any letter case) only when the question's answer is yes, as export
// into a folder would have it.
struct ArchivePlan {
    std::vector<std::pair<const CacheEntry*, std::string>> files;  // entry, path in the archive
};

ArchivePlan PlanArchive(const GameInstall& game, const std::vector<const CacheEntry*>& chosen,
                        const ConfirmReplace& confirm, bool& anyFailed) {
    ArchivePlan plan;
    std::map<std::string, size_t> taken;  // path folded to one case -> its place in the plan
    for (const CacheEntry* entry : chosen) {
        const std::string shown = Printable(entry->FileName);
        const std::string_view folder = game.routing.FolderNameFor(entry->FileName);
        if (folder.empty()) {
            Report(shown, TransferStatus::NoContentFolder);
            continue;
        }
        if (!formats::IsPortableFileName(entry->FileName)) {
            anyFailed = Report(shown, TransferStatus::Failed, kNotPlain) || anyFailed;
            continue;
        }
        std::string path = std::string(folder) + "/" + std::string(entry->FileName);
        const auto [place, added] = taken.emplace(FoldCase(path), plan.files.size());
        if (added) {
            plan.files.emplace_back(entry, std::move(path));
        } else if (confirm(FactsOfExisting(path)) == ReplaceChoice::Replace) {
            // The earlier file leaves the archive: it too gets its line.
            auto& [earlier, earlierPath] = plan.files[place->second];
            std::cout << "replaced " << Printable(earlier->FileName) << ": " << shown
                      << " takes its place in the archive\n";
            std::cout.flush();
            earlier = entry;
            earlierPath = std::move(path);
        } else {
            Report(shown, TransferStatus::Kept);
        }
    }
    return plan;
}

int PackZip(const GameInstall& game, const std::string& target, const TransferRequest& request) {
    const std::string name = NamePart(target);
    if (name.empty() || name == "." || name == "..")
        throw CommandError("the archive needs a file name: " + target, kExitUsage);
    const std::string folder = target.substr(0, target.size() - name.size());
    RefuseCacheFolders(target, folder.empty() ? "./" : folder, CacheFoldersOfEveryGame(&game));
    if (!folder.empty() && !FolderExists(folder))
        throw CommandError("the folder of " + target + " does not exist", kExitUsage);
    if (FolderExists(target))
        throw CommandError(target + " is a folder", kExitUsage);

    const CacheCatalog catalog = ReadGameCatalog(game);
    bool anyFailed = false;
    const std::vector<const CacheEntry*> chosen = ChosenEntries(catalog, request, anyFailed);
    ProgressLine progress(chosen.size());
    const ConfirmReplace confirm = ReplaceAnswer(request.overwrite, progress);
    const std::string shownTarget = Printable(target);

    bool replace = false;
    if (EntryExists(target)) {
        if (confirm(FactsOfExisting(target)) != ReplaceChoice::Replace) {
            std::cout << "kept " << shownTarget << '\n';
            return anyFailed ? kExitFailure : kExitSuccess;
        }
        replace = true;
    }
    const ArchivePlan plan = PlanArchive(game, chosen, confirm, anyFailed);

    WholeFileWriter file(target);
    if (!file.ok()) {
        Report(shownTarget, TransferStatus::Failed, file.failure().reason);
        return kExitFailure;
    }
    formats::ZipArchiveWriter archive(file);
    for (size_t i = 0; i < plan.files.size() && archive.failure().empty(); ++i) {
        const auto& [entry, path] = plan.files[i];
        const std::string shown = Printable(entry->FileName);
        progress.Show(i, shown);
        std::string reason;
        std::optional<RandomAccessFile> stored = OpenStored(*entry, reason);
        if (stored) {
            formats::FileByteReader reader(*stored);
            if (!archive.Add(path, stored->ModifiedAt(), stored->Size(), reader))
                reason = reader.failure().empty() ? archive.failure() : StoredReadFailure(reader);
        }
        progress.Clear();
        const TransferStatus status =
            reason.empty() ? TransferStatus::Copied : TransferStatus::Failed;
        anyFailed = ReportFile("packed", shown, {status, reason, path}) || anyFailed;
    }
    // A file cut short inside the archive spoils all of it: nothing is written then.
    if (!archive.failure().empty() || !archive.Finish()) {
        Report(shownTarget, TransferStatus::Failed,
               "the archive is not written: " + archive.failure());
        return kExitFailure;
    }
    const CopyResult placed = file.Place(replace);
    if (placed.outcome == CopyOutcome::DestinationExists) {
        std::cout << "kept " << shownTarget << '\n';
    } else if (placed.outcome == CopyOutcome::Failed) {
        Report(shownTarget, TransferStatus::Failed, placed.reason);
        return kExitFailure;
    } else {
        std::cout << "wrote " << shownTarget << '\n';
    }
    return anyFailed ? kExitFailure : kExitSuccess;
}

// The format a game's redirect servers give its clients: the row its description names. A game
// only its own ini describes is taken to be of the second generation, a description's default,
// whose games (and whose mods' own games) describe their cache that way far more often; --as uz
// serves the others.
const formats::ExportFormat& RedirectFormatOf(const GameInstall& game) {
    const std::string_view name =
        game.game != nullptr ? game.game->redirectFormat : GameDescription{}.redirectFormat;
    const formats::ExportFormat* format = formats::FindExportFormat(name);
    if (format == nullptr || format->layout != formats::ExportLayout::EachFile)
        throw std::logic_error("no export format packs file by file as " + std::string(name));
    return *format;
}

}  // namespace

int RunPack(const std::string& target, const formats::ExportFormat& chosen,
            const TransferRequest& request) {
    if (target.empty())
        throw CommandError("the export target must not be empty", kExitUsage);
    const GameInstall game = GameFor(request.game);
    const formats::ExportFormat& format =
        chosen.layout == formats::ExportLayout::GamesOwn ? RedirectFormatOf(game) : chosen;
    if (format.layout == formats::ExportLayout::OneArchive)
        return PackZip(game, target, request);
    return PackEachFile(game, target, format, request);
}

}  // namespace varnhold
