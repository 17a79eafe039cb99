#include "tests/support/conformance.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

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

bool StoredFileCanExist(const std::string& key) {
#ifdef _WIN32
    return std::none_of(key.begin(), key.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
#else
    (void)key;
    return true;
#endif
}

}  // namespace varnhold::test
