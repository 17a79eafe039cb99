#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnhold::bench {

// Runs this program (`self`) again with `args` and returns what it printed on standard output;
// nullopt when it could not start or did not end with status 0. The child sees this process's
// environment, so a caller sets there what the child should find.
std::optional<std::string> RunProbe(const std::string& self, const std::vector<std::string>& args);

}  // namespace varnhold::bench
