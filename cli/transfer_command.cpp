// install and export: the window's Install and Export, for chosen or all cached files.
#include <iostream>

#include "catalog/cache_catalog.h"
#include "catalog/transfer.h"
#include "cli/commands.h"
#include "cli/package_commands.h"
#include "cli/printable.h"
#include "cli/progress_and_questions.h"
#include "cli/transfer_steps.h"

namespace varnhold {

namespace {

int Transfer(const GameInstall& game, const std::string& baseFolder, bool createFolders,
             const std::vector<std::string>& caches, const TransferRequest& request) {
    const CacheCatalog catalog = ReadGameCatalog(game);

    bool anyFailed = false;
    std::vector<const CacheEntry*> chosen = ChosenEntries(catalog, request, anyFailed);

    // install --with-deps: the cached packages they need follow. What they would replace is
    // never the package itself (the plan leaves out what the game has), but another version or
    // a damaged file: replaced as --overwrite says, like any other file. A needed package that
    // is itself damaged is skipped and told as a chosen one is.
    DependencyPlan plan;
    if (request.withDeps) {
        plan = PlanDependencies(catalog, chosen, game);
        chosen.insert(chosen.end(), plan.install.begin(), plan.install.end());
        anyFailed = anyFailed || plan.failed;
    }

    ProgressLine progress(chosen.size());
    const ConfirmReplace confirm = ReplaceAnswer(request.overwrite, progress);

    TransferRun run(game.routing, caches);
    for (size_t i = 0; i < chosen.size(); ++i) {
        const CacheEntry& entry = *chosen[i];
        const std::string shown = Printable(entry.FileName);  // every report line is for a person
        // A damaged stored file is skipped: the copy reads its header before anything else.
        DamageCheck damage(game, entry, request);
        progress.Show(i, shown);
        const TransferResult result = run.TransferCachedFile(
            std::string(entry.FileName), std::string(entry.StoredPath), baseFolder, createFolders,
            confirm, progress.Bytes(), damage.Check());
        progress.Clear();
        if (damage.Skipped(shown, result)) {
            anyFailed = true;
            continue;
        }
        anyFailed = ReportFile("copied", shown, result) || anyFailed;
        if (result.status == TransferStatus::Cancelled)
            return kExitFailure;  // what was copied stays; the rest is not looked at
    }
    for (const std::string& package : plan.missing)
        std::cout << "missing " << Printable(package)
                  << ": needed, but neither cached nor installed\n";
    return anyFailed ? kExitFailure : kExitSuccess;
}

}  // namespace

int RunInstall(const TransferRequest& request) {
    const GameInstall game = GameFor(request.game);
    return Transfer(game, game.folder, false, CacheFoldersOfEveryGame(&game), request);
}

int RunExport(const std::string& target, const TransferRequest& request) {
    const GameInstall game = GameFor(request.game);
    const std::vector<std::string> caches = CacheFoldersOfEveryGame(&game);
    return Transfer(game, MakeExportFolder(target, caches), true, caches, request);
}

}  // namespace varnhold
