#include "tests/support/conformance.h"

#include <algorithm>
#include <filesystem>

namespace varnhold::test {

const std::string& ConformanceIndexFolder() {
    static const std::string folder = std::string(VARNHOLD_CONFORMANCE_DIR) + "/cache-index";
    return folder;
}

std::vector<std::string> ConformanceIndexNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ConformanceIndexFolder())) {
        if (entry.path().extension() == ".ini")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace varnhold::test
