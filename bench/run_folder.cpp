/*
 * Gives the process one folder for generated caches, made on the first call to RunFolder and
 * reused after. A shared folder named by the environment is created if needed and kept. A
 * temporary one made with mkdtemp is recorded in OwnedFolder so that an exit handler removes it.
 */
#include "bench/run_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace varnhold::bench {

namespace {

std::string& OwnedFolder() {
    static std::string folder;
    return folder;
}

void RemoveOwnedFolder() {
    // Empty when the shared folder was used, so that folder is never removed.
    if (OwnedFolder().empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(OwnedFolder(), ignored);
}

std::string MakeRunFolder() {
    if (const char* shared = std::getenv("VARNHOLD_BENCH_CACHES"); shared && *shared) {
        std::filesystem::create_directories(shared);
        return shared;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnhold-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    OwnedFolder() = name.data();
    std::atexit(RemoveOwnedFolder);
    return OwnedFolder();
}

}  // namespace

const std::string& RunFolder() {
    static const std::string folder = MakeRunFolder();
    return folder;
}

}  // namespace varnhold::bench
