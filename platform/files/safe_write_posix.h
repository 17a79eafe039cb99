#pragma once

// Internal to platform/files, not for use elsewhere: what the other Linux files here take from
// the safe-writing core (safe_write_posix.cpp).

#include <string>

namespace varnhold {

// A failed file operation's errno in plain words for a person ("permission denied", "the disk
// is full"), starting with a small letter so it reads inside a sentence.
std::string DescribeFileError(int error);

}  // namespace varnhold
