#pragma once

// The steps every command that writes cached files somewhere shares (install, export and
// export --as): which cached files a request chooses, how the question before replacing a file
// is answered, and the export folder made safely.

#include <string>
#include <string_view>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/transfer.h"
#include "cli/commands.h"
#include "cli/progress_and_questions.h"
#include "game/game_install.h"

namespace varnhold {

// The cached files `request` names (all of them with --all), in index order, each once. Each
// NAME that matched nothing is told on standard error and sets `anyFailed`.
std::vector<const CacheEntry*> ChosenEntries(const CacheCatalog& catalog,
                                             const TransferRequest& request, bool& anyFailed);

// The answer to "replace this file?" as --overwrite says: always yes, never no, or asked on the
// terminal with the progress line taken away first; without a terminal to ask on, no, so a
// script never hangs on a question. The name is made Printable for the question.
ConfirmReplace ReplaceAnswer(Overwrite overwrite, ProgressLine& progress);

// One file's report line, flushed at once so that a reader of the pipe sees progress and the
// order with questions on standard error is kept: "VERB NAME -> DESTINATION", "kept NAME",
// "skipped NAME: no content folder takes it" or "failed NAME: REASON". `shown` is the name made
// Printable; the destination and reason are made so here. True when the file failed.
bool ReportFile(std::string_view verb, const std::string& shown, const TransferResult& result);

// "cannot read WHOSE: ERROR", the error of a failed open in small letters as report lines have
// them ("cannot read the stored file: no such file or directory").
std::string CannotRead(std::string_view whose, std::string error);

// The folder `target`, made when missing, ending with "/"; a usage error (exit 2) when it is
// empty, is not a folder, or cannot be made. `what` names it in the error ("the export folder").
std::string MakeFolder(const std::string& target, std::string_view what);

// The folder TARGET for export, made when missing, ending with "/". A usage error (exit 2)
// when TARGET is empty, is or would be inside the game's cache folder (checked before
// anything is made: the cache gains nothing, not even a folder), is not a folder, or cannot
// be made.
std::string MakeExportFolder(const std::string& target, const GameInstall& game);

}  // namespace varnhold
