#pragma once

#include <string>
#include <vector>

namespace varnhold::test {

// The conformance set's index files, read in place beside the checkout.
const std::string& ConformanceIndexFolder();
// The names of its NAME.ini / NAME.json pairs, sorted.
std::vector<std::string> ConformanceIndexNames();

}  // namespace varnhold::test
