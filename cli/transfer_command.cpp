// install and export: the window's Install and Export, for chosen or all cached files.
#include <cerrno>
#include <cstring>
#include <iostream>

#include "catalog/cache_catalog.h"
#include "catalog/transfer.h"
#include "cli/commands.h"
#include "cli/name_match.h"
#include "cli/package_commands.h"
#include "cli/printable.h"
#include "cli/terminal.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

std::vector<const CacheEntry*> Everything(const CacheCatalog& catalog) {
    std::vector<const CacheEntry*> all;
    all.reserve(catalog.size());
    for (const CacheEntry& entry : catalog)
        all.push_back(&entry);
    return all;
}

int Transfer(const GameInstall& game, const std::string& baseFolder, bool createFolders,
             const TransferRequest& request) {
    const CacheCatalog catalog = ReadGameCatalog(game);

    bool anyFailed = false;
    std::vector<const CacheEntry*> chosen;
    if (request.all) {
        chosen = Everything(catalog);
    } else {
        Selection selection = SelectEntries(catalog, request.names);
        for (const std::string& pattern : selection.unmatched) {
            std::cerr << "varnhold-cli: no cached file matches " << Printable(pattern) << '\n';
            anyFailed = true;
        }
        chosen = std::move(selection.entries);
    }

    // install --with-deps: the cached packages they need follow. What they would replace is
    // never the package itself (the plan leaves out what the game has), but another version or
    // a damaged file: replaced as --overwrite says, like any other file.
    DependencyPlan plan;
    if (request.withDeps) {
        plan = PlanDependencies(catalog, chosen, game);
        chosen.insert(chosen.end(), plan.install.begin(), plan.install.end());
        anyFailed = anyFailed || plan.failed;
    }

    Progress progress(chosen.size());
    // Without a terminal to ask on, nothing is replaced: a script never hangs on a question.
    const bool canAsk = CanAskOnTerminal();
    const ConfirmReplace confirm = [&](const std::string& name) {
        switch (request.overwrite) {
            case Overwrite::Always:
                return true;
            case Overwrite::Never:
                return false;
            case Overwrite::Ask:
                break;
        }
        if (!canAsk)
            return false;
        progress.Clear();
        return AskYesNo(ReplaceQuestion(Printable(name)));
    };

    TransferRun run(game.routing);
    for (size_t i = 0; i < chosen.size(); ++i) {
        const CacheEntry& entry = *chosen[i];
        const std::string shown = Printable(entry.FileName);  // every report line is for a person
        progress.Show(i, shown);
        const TransferResult result =
            run.TransferCachedFile(std::string(entry.FileName), std::string(entry.StoredPath),
                                   baseFolder, createFolders, confirm);
        progress.Clear();
        switch (result.status) {
            case TransferStatus::Copied:
                std::cout << "copied " << shown << " -> " << Printable(result.destination) << '\n';
                break;
            case TransferStatus::Kept:
                std::cout << "kept " << shown << '\n';
                break;
            case TransferStatus::NoContentFolder:
                std::cout << "skipped " << shown << ": no content folder takes it\n";
                break;
            case TransferStatus::Failed:
                std::cout << "failed " << shown << ": " << Printable(result.reason) << '\n';
                anyFailed = true;
                break;
        }
        // Each line as it happens, so a reader of the pipe sees progress and order is kept
        // with questions on standard error.
        std::cout.flush();
    }
    for (const std::string& package : plan.missing)
        std::cout << "missing " << Printable(package)
                  << ": needed, but neither cached nor installed\n";
    return anyFailed ? kExitFailure : kExitSuccess;
}

}  // namespace

int RunInstall(const TransferRequest& request) {
    const GameInstall game = GameFor(request.game);
    return Transfer(game, game.folder, false, request);
}

int RunExport(const std::string& target, const TransferRequest& request) {
    // "" would turn into "/", the root folder.
    if (target.empty())
        throw CommandError("the export folder must not be empty", kExitUsage);
    const GameInstall game = GameFor(request.game);
    const std::string base = IncludeTrailingSlash(target);
    // Checked before TARGET is made: the cache gains nothing, not even a folder.
    if (IsInsideCacheFolder(base, game.cacheFolder))
        throw CommandError(target + " is inside the game's cache folder", kExitUsage);
    // Export makes the folders it needs; the target itself is the first of them.
    if (!FolderExists(base)) {
        if (EntryExists(target))
            throw CommandError(target + " is not a folder", kExitUsage);
        if (!CreateFolder(base)) {
            throw CommandError("cannot create " + target + ": " + std::strerror(errno), kExitUsage);
        }
    }
    return Transfer(game, base, true, request);
}

}  // namespace varnhold
