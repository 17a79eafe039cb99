#pragma once

#include <optional>
#include <ostream>

namespace varnhold {

// The window takes no command line of its own beyond --version and --help, answered here before
// any display is needed. Returns the exit status when the run ends here, else nullopt: every
// other argument is left to Qt (-platform, -display, ...) and the window.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace varnhold
