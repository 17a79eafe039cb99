/*
 * Asks isatty whether the stream's descriptor is a terminal.
 */
#include "platform/terminal/terminal_check.h"

#include <unistd.h>

namespace varnhold {

bool IsTerminal(int stream) {
    return ::isatty(stream) == 1;
}

}  // namespace varnhold
