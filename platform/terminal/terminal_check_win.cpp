/*
 * Counts a standard stream as a terminal only when GetConsoleMode succeeds on its handle.
 */
#include "platform/terminal/terminal_check.h"

#include <windows.h>

namespace varnhold {

bool IsTerminal(int stream) {
    // Any stream number other than 0 or 1 is taken as standard error.
    const DWORD which = stream == 0   ? STD_INPUT_HANDLE
                        : stream == 1 ? STD_OUTPUT_HANDLE
                                      : STD_ERROR_HANDLE;
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace varnhold
