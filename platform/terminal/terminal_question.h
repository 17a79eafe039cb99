#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnhold {

// True when the program has a terminal of its own to ask its questions on (Linux: the
// controlling terminal; Windows: the console), whatever standard input, output and error are.
bool CanAskOnTerminal();

// Writes `prompt` to that terminal and reads one line from it, without its line end. nullopt
// when there is no terminal or its input ended; the prompt's line is then ended, so later
// output starts on its own line.
std::optional<std::string> AskOnTerminal(std::string_view prompt);

}  // namespace varnhold
