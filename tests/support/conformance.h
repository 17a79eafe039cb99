#pragma once

#include <string>
#include <vector>

namespace varnhold::test {

// The conformance set's index files, read in place beside the checkout.
const std::string& ConformanceIndexFolder();
// The conformance set's real packages and their pictures.
const std::string& ConformancePackagesFolder();
// The conformance set's Wine registry files.
const std::string& ConformanceRegistryFolder();
// The names of its NAME.ini / NAME.json pairs, sorted.
std::vector<std::string> ConformanceIndexNames();

// Whether a stored file KEY.uxx can exist on this system's file systems. Windows takes no
// control character and none of < > : " / \ | ? * in a name, so an index key holding one has
// no stored file there and is, rightly, not listed.
bool StoredFileCanExist(const std::string& key);

}  // namespace varnhold::test
