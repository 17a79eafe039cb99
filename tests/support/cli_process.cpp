// What running a program means on both systems.
#include "tests/support/cli_process.h"

namespace varnhold::test {

CliOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& winePrefix, const std::string& input) {
    ProgramRun run;
    run.args = args;
    run.winePrefix = winePrefix;
    run.input = input;
    return RunProgram(program, run);
}

}  // namespace varnhold::test
