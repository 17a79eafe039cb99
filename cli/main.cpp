// varnhold-cli: the cache catalog from a terminal, with the window's rules and no display.
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/pack_commands.h"
#include "cli/package_commands.h"
#include "cli/printable.h"
#include "platform/terminal/terminal.h"

namespace {

// Hands the parsed command to its runner and returns that runner's exit status. Export goes to
// RunPack only when packAs holds a format; otherwise it is a plain RunExport.
int Run(const varnhold::Arguments& arguments) {
    switch (arguments.command) {
        case varnhold::Command::Where:
            return varnhold::RunWhere(arguments.everyInstall, arguments.json);
        case varnhold::Command::List:
            return varnhold::RunList(arguments.request.game, arguments.json, arguments.atRiskDays);
        case varnhold::Command::Install:
            return varnhold::RunInstall(arguments.request);
        case varnhold::Command::Export:
            if (arguments.packAs)
                return varnhold::RunPack(arguments.target, *arguments.packAs, arguments.request);
            return varnhold::RunExport(arguments.target, arguments.request);
        case varnhold::Command::Unpack:
            return varnhold::RunUnpack(arguments.files, arguments.unpackFolder,
                                       arguments.request.overwrite);
        case varnhold::Command::Info:
            return varnhold::RunInfo(arguments.request.game, arguments.request.names,
                                     arguments.json);
        case varnhold::Command::Check:
            return varnhold::RunCheck(arguments.request.game, arguments.json);
        case varnhold::Command::Preview:
            return varnhold::RunPreview(arguments.request.game, arguments.request.names,
                                        arguments.pictureFolder, arguments.request.overwrite);
        case varnhold::Command::Deps:
            return varnhold::RunDeps(arguments.request.game, arguments.request.names,
                                     arguments.json);
    }
    // Reached only when command holds a value none of the cases names, and such a value counts as
    // a usage error.
    return varnhold::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    int status = varnhold::kExitSuccess;
    // The pointers below point into these strings, so texts must stay alive and unchanged while
    // the parser reads them.
    const std::vector<std::string> texts = varnhold::ProgramArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    // With no arguments to run, main returns whatever status now holds: kExitSuccess unless the
    // parser changed it.
    const std::optional<varnhold::Arguments> arguments =
        varnhold::ParseArguments(static_cast<int>(pointers.size()), pointers.data(), status);
    if (!arguments)
        return status;

    // A CommandError carries its own exit status, such as kExitUsage. Any other std::exception
    // gives kExitFailure. Both messages pass through Printable before they reach the terminal.
    try {
        status = Run(*arguments);
    } catch (const varnhold::CommandError& error) {
        std::cerr << "varnhold-cli: " << varnhold::Printable(error.what()) << '\n';
        return error.Status();
    } catch (const std::exception& error) {
        std::cerr << "varnhold-cli: " << varnhold::Printable(error.what()) << '\n';
        return varnhold::kExitFailure;
    }
    // A full disk or a closed pipe must not pass for a complete listing.
    if (!std::cout.flush()) {
        std::cerr << "varnhold-cli: cannot write the output\n";
        return varnhold::kExitFailure;
    }
    // A runner may report failures on stderr and still return normally, so its status is passed on
    // as it is.
    return status;
}
