#pragma once

namespace varnhold {

// True when the standard stream (0 in, 1 out, 2 error) is a terminal someone can answer on or
// watch. On Windows only a console counts: the NUL device is a character device too.
bool IsTerminal(int stream);

}  // namespace varnhold
