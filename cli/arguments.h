#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/pack_commands.h"

namespace varnhold {

enum class Command { Where, List, Install, Export, Info, Check, Deps, Unpack, Preview };

struct Arguments {
    Command command = Command::Where;
    bool json = false;                              // list, info, check, deps --json
    bool everyInstall = false;                      // where --all
    std::optional<int> atRiskDays;                  // list --at-risk [DAYS]
    std::string target;                             // export TARGET
    const formats::ExportFormat* packAs = nullptr;  // export --as
    std::vector<std::string> files;                 // unpack FILE...
    std::string unpackFolder;                       // unpack --to
    std::string pictureFolder;                      // preview --to
    TransferRequest request;                        // --game for list too
};

// Reads the command line with CLI11. nullopt when the run ends here: after --help (printed on
// standard output, `exitStatus` 0) or a usage error (printed on standard error, `exitStatus` 2).
std::optional<Arguments> ParseArguments(int argc, const char* const* argv, int& exitStatus);

}  // namespace varnhold
