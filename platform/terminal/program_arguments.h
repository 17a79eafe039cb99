#pragma once

#include <string>
#include <vector>

namespace varnhold {

// The program's arguments as UTF-8, its name first. On Windows they come from the wide
// command line, so names beyond the ANSI code page arrive whole; the console is also set to
// show UTF-8 output.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace varnhold
