#pragma once

#include <string>

namespace varnhold {

// True when `path` is `folder` itself or lies anywhere below it. A path that does not exist
// yet counts by the nearest folder above it that does, where it would be made. Folders are
// compared as the filesystem knows them (device and inode), so a symbolic link, a bind mount
// or another spelling of the same folder is seen through. False when `folder` does not exist.
bool IsSameOrInsideFolder(const std::string& path, const std::string& folder);

}  // namespace varnhold
