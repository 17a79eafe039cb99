#include "tests/support/conformance.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace varnhold::test {

namespace {

// Joined as two views: GCC 12 at -O2 takes the inlined concatenation of a literal with a
// std::string for an overflow and, with warnings as errors, stops the MinGW build.
std::string ConformanceFolder(std::string_view leaf) {
    constexpr std::string_view kRoot = VARNHOLD_CONFORMANCE_DIR;
    std::string joined;
    joined.reserve(kRoot.size() + leaf.size());
    joined.append(kRoot).append(leaf);
    return joined;
}

}  // namespace

const std::string& ConformanceIndexFolder() {
    static const std::string folder = ConformanceFolder("/cache-index");
    return folder;
}

const std::string& ConformancePackagesFolder() {
    static const std::string folder = ConformanceFolder("/packages");
    return folder;
}

const std::string& ConformanceRegistryFolder() {
    static const std::string folder = ConformanceFolder("/wine-registry");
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
