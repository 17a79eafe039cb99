#pragma once

#include <string>

namespace varnhold {

// A failed file operation's errno in plain words for a person ("permission denied", "the disk
// is full"), starting with a small letter so it reads inside a sentence.
std::string DescribeFileError(int error);

}  // namespace varnhold
