/*
 * Scans the arguments left to right and answers the first --version, --help or -h it meets by
 * printing to the given stream and returning 0. Any other argument is skipped, not rejected, so
 * the caller goes on to start the window.
 */
#include "app/command_line.h"

#include <string_view>

#include "platform/terminal/licence_notice.h"

namespace varnhold {

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out) {
    // Starts at 1 to pass over the program's own name; with both "--help --version" given, only
    // --help is answered.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            out << "varnhold " VARNHOLD_VERSION "\n" << kLicenceNotice << "\n";
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            out << "Usage: varnhold [--version] [--help] [Qt options]\n"
                   "Lists the files Unreal Tournament cached from servers under their real names "
                   "and installs or exports them.\n"
                   "From a terminal: varnhold-cli --help. Manual: man varnhold.\n";
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace varnhold
