#pragma once

#include <string>

namespace varnhold {

// The whole of a regular file, read into `bytes`. False when the file cannot be opened, is
// not a regular file (a folder, a pipe, a device: never waited on) or cannot be read to its
// end; `bytes` then holds nothing and `problem`, when given, says why in plain words.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem = nullptr);

}  // namespace varnhold
