#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnhold::test {

struct CliOutcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// A program run as a script would run it.
struct ProgramRun {
    std::vector<std::string> args;
    // WINEPREFIX of the child: the test's own prefix, never the developer's ~/.wine.
    std::string winePrefix = "/nonexistent/varnhold-test-prefix";
    std::string home;                       // HOME of the child; "" for the Wine prefix's folder
    std::string input;                      // standard input: a pipe holding this, never a terminal
    std::optional<std::string> outputFile;  // standard output to this file, not a pipe
    std::optional<unsigned long long> fileSizeLimit;  // the child's RLIMIT_FSIZE (ulimit -f)
    std::string folder;                // the child's working folder; "" for the test's own
    bool obeyFilePermissions = false;  // held to file permissions even as root (exit 125: cannot)
};

// The child's whole environment: WINEPREFIX and HOME (`home`, or the prefix when ""), a plain
// PATH, and the sanitizer settings of the run.
std::vector<std::string> ChildEnvironment(const std::string& winePrefix,
                                          const std::string& home = "");

// Runs `program` as a child process in a session of its own (no controlling terminal, as under
// cron or CI), both outputs collected at once so a child that fills one never stalls.
CliOutcome RunProgram(const std::string& program, const ProgramRun& run);

// Runs `program` on a pseudo-terminal and answers each "[y/N]" question it asks with the next of
// `answers` (an unexpected question fails the test and gets an empty line). Returns what the
// terminal showed in `out`, without the carriage returns it adds. With `errorFile`, standard
// error goes to that file instead of the terminal. run.input and run.outputFile are not used.
CliOutcome RunOnTerminal(const std::string& program, const ProgramRun& run,
                         const std::vector<std::string>& answers,
                         const std::optional<std::string>& errorFile = std::nullopt);

// The same with `args`, HOME and WINEPREFIX set to `winePrefix`, and `input` on standard input.
CliOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& winePrefix, const std::string& input = "");

}  // namespace varnhold::test
