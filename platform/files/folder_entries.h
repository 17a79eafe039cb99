#pragma once

#include <string>
#include <vector>

namespace varnhold {

// The names in a folder, sorted, without "." and ".."; none when it cannot be listed.
std::vector<std::string> FolderEntryNames(const std::string& folder);

}  // namespace varnhold
