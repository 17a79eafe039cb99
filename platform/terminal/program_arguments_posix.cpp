/*
 * Copies each argv entry unchanged, program name first, into strings the caller owns.
 */
#include "platform/terminal/program_arguments.h"

namespace varnhold {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace varnhold
