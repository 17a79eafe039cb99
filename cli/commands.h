#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "game/game_install.h"

namespace varnhold {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed, or `where` found no game folder
inline constexpr int kExitUsage = 2;    // bad arguments, no game folder, a failed lookup

// Stops a command before it did anything: main prints "varnhold-cli: " + what() to standard
// error and exits with `status`.
class CommandError : public std::runtime_error {
public:
    CommandError(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

enum class Overwrite { Ask, Never, Always };

struct TransferRequest {
    std::optional<std::string> game;  // --game, else the game folder found at start
    Overwrite overwrite = Overwrite::Ask;
    bool all = false;
    std::vector<std::string> names;  // shell-style patterns
    bool withDeps = false;           // install --with-deps
    bool damaged = false;            // --damaged: copy a file whose stored file is damaged too
};

// Each returns the exit status; output goes to standard output, messages to standard error.
int RunWhere(bool everyInstall, bool json);
// With `atRiskDays`, only the files whose purge day is that many days off or nearer and that
// the game does not have installed as the same package.
int RunList(const std::optional<std::string>& game, bool json,
            std::optional<int> atRiskDays = std::nullopt);
int RunInstall(const TransferRequest& request);
int RunExport(const std::string& target, const TransferRequest& request);

// The game to work on: the one in `given` when set, else the one the window finds at start,
// with its folder ending in "/". Throws CommandError when there is none or the lookup fails.
GameInstall GameFor(const std::optional<std::string>& given);

// The game as every --json names it: "game" its name ("Unreal Tournament"), "gameFolder" its
// folder, ending with the path separator.
std::string GameJson(const GameInstall& game);

// A cached file's purge day as --json gives it: "purge": "YYYY-MM-DD" (null when the game never
// deletes the file), then "overdue": true when that day is past on `today`, so the game deletes
// the file when it next starts, else false.
std::string PurgeJson(std::optional<int32_t> purgeDay, int32_t today);

// The catalog of the game's cache, read alike by every command: an index that is missing or
// cannot be read is a CommandError (status 2). A run that found nothing to copy or check
// because there is no index must not pass for a success.
CacheCatalog ReadGameCatalog(const GameInstall& game);

}  // namespace varnhold
