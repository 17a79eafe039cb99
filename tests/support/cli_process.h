#pragma once

#include <functional>
#include <memory>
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

#ifndef _WIN32
// The child's whole environment: WINEPREFIX and HOME (`home`, or the prefix when ""), a plain
// PATH, and the sanitizer settings of the run.
std::vector<std::string> ChildEnvironment(const std::string& winePrefix,
                                          const std::string& home = "");
#endif

// Runs `program` as a child process in a session of its own (no controlling terminal, as under
// cron or CI; on Windows, no console), both outputs collected at once so a child that fills one
// never stalls. On Windows a program named without a folder is the one beside the test
// program, the outputs are read as text (CR LF ends a line), and a file-size limit or file
// permissions cannot be asked for.
CliOutcome RunProgram(const std::string& program, const ProgramRun& run);

#ifndef _WIN32
// Runs `program` on a pseudo-terminal and answers each question it asks (one ending in "[y/N]",
// or the replace question's "[y]es, [n]o, [a]ll, [s]kip all, [q]uit: ") with the next of
// `answers` (an unexpected question fails the test and gets an empty line). Returns what the
// terminal showed in `out`, without the carriage returns it adds. With `errorFile`, standard
// error goes to that file instead of the terminal. `beforeAnswer`, when given, runs while the
// program waits on a question, before it is answered, with the question's number from 0: the
// moment to change what the program works on. run.input and run.outputFile are not used.
CliOutcome RunOnTerminal(const std::string& program, const ProgramRun& run,
                         const std::vector<std::string>& answers,
                         const std::optional<std::string>& errorFile = std::nullopt,
                         const std::function<void(size_t)>& beforeAnswer = {});
#endif

// The same with `args`, HOME and WINEPREFIX set to `winePrefix`, and `input` on standard input.
CliOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& winePrefix, const std::string& input = "");

// A program started and left running while the test goes on: a second program holding a file,
// or one to kill midway. Its standard input is a pipe the object holds open, its standard output
// is read a line at a time, its standard error is dropped; like RunProgram's children it has no
// terminal, and WINEPREFIX names no prefix.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args);
    // Ends its input, then waits for it.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // The next line of its standard output, without the line's end; "" once it has ended.
    std::string ReadLine();
    // Ends it at once, as a crash would: SIGKILL, or TerminateProcess on Windows.
    void Kill();
    // Waits for it to end; true when Kill ended it rather than the program itself.
    bool WaitKilled();
    // Waits for it to end: its exit status, or 128 + the signal that ended it.
    int Wait();
    // Its process id.
    long Id() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnhold::test
