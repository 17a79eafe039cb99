#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"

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
};

// Each returns the exit status; output goes to standard output, messages to standard error.
int RunWhere(bool everyInstall);
int RunList(const std::optional<std::string>& game, bool json);
int RunInstall(const TransferRequest& request);
int RunExport(const std::string& target, const TransferRequest& request);

// The game folder to work on, ending in "/": `given` when set, else the one the window finds
// at start. Throws CommandError when there is none or the lookup fails.
std::string GameFolderFor(const std::optional<std::string>& given);

// The catalog of a cache folder, read alike by every command: an index that is missing or
// cannot be read is a CommandError (status 2). A run that found nothing to copy or check
// because there is no index must not pass for a success.
CacheCatalog ReadIndexedCatalog(const std::string& cacheFolder);

}  // namespace varnhold
