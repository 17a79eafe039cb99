#pragma once

#include <cstddef>
#include <string>

namespace varnhold::bench {

// The least any reading of the catalog has to do, as a yardstick: the index read into memory
// in one go, and one stat() per key of its "[Cache]" section in a plain loop. No decoding, no
// case folding, nothing kept. Returns how many stored files are regular files.
size_t ReadIndexFloor(const std::string& indexPath, const std::string& cacheFolder);

// The least a catalog that answers every key from one listing of the cache folder has to do:
// the index read into memory in one go, and one pass of readdir over the cache folder with
// nothing looked at but the names' ends. Returns how many stored files (".uxx") it holds.
size_t ReadIndexAndFolderFloor(const std::string& indexPath, const std::string& cacheFolder);

}  // namespace varnhold::bench
