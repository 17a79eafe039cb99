#pragma once

#include <string>
#include <vector>

namespace varnhold::test {

struct CliOutcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `args` as a child process, as a script would: standard input a pipe
// holding `input`, both outputs collected. The child's whole environment is WINEPREFIX and
// HOME set to `winePrefix` (never the developer's own ~/.wine), a plain PATH, and the
// sanitizer settings of the run.
CliOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& winePrefix, const std::string& input = "");

}  // namespace varnhold::test
