#pragma once

// Internal to platform/files, not for use elsewhere: what the other Windows files here take from
// the safe-writing core (safe_write_win.cpp).

#include <windows.h>

#include <string>

namespace varnhold {

// The system's own message for an error, without its final stop, starting with a small letter.
std::string WindowsErrorText(DWORD error);

}  // namespace varnhold
