#pragma once

#include <string>
#include <vector>

namespace varnhold::bench {

// The path of a program built beside this one.
std::string BesideThisProgram(const std::string& name);

// Runs a program to its end with its output to /dev/null; true when it exits with 0.
bool RunQuietly(std::vector<std::string> argv);

}  // namespace varnhold::bench
