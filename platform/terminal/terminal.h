#pragma once

// The terminal the programs run in: their arguments as the system hands them over, whether a
// standard stream is a terminal, and questions asked on the terminal itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

// The program's arguments as UTF-8, its name first. On Windows they come from the wide
// command line, so names beyond the ANSI code page arrive whole; the console is also set to
// show UTF-8 output.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// True when the standard stream (0 in, 1 out, 2 error) is a terminal someone can answer on or
// watch. On Windows only a console counts: the NUL device is a character device too.
bool IsTerminal(int stream);

// True when the program has a terminal of its own to ask its questions on (Linux: the
// controlling terminal; Windows: the console), whatever standard input, output and error are.
bool CanAskOnTerminal();

// Writes `prompt` to that terminal and reads one line from it, without its line end. nullopt
// when there is no terminal or its input ended; the prompt's line is then ended, so later
// output starts on its own line.
std::optional<std::string> AskOnTerminal(std::string_view prompt);

}  // namespace varnhold
