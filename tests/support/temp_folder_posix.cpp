/*
 * Implements the test-folder helpers with POSIX calls and std::filesystem. TempFolder makes a
 * uniquely named folder with mkdtemp and deletes the whole tree when it goes. The file helpers
 * throw std::runtime_error when their call fails, and create_directories throws filesystem_error.
 */
#include "tests/support/temp_folder.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace varnhold::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs the writable buffer that
    // std::string::data() gives since C++17.
    std::string pattern = (fs::temp_directory_path() / "varnhold-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempFolder::~TempFolder() {
    // Errors go into `ec` instead of being thrown, because a destructor that throws during
    // unwinding ends the program; a failure only leaves files behind.
    std::error_code ec;
    // Give back write permission first, so folders a test made read-only can go too.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so the link check keeps permissions from being changed on a
        // folder outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // The iterator does not visit the top folder itself, so its permission is restored separately.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void MakeFolders(const std::string& path) {
    fs::create_directories(path);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A file that fails to open also leaves `out` false, so this one check covers both opening and
    // writing.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SetFileSize(const std::string& path, long long bytes) {
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0)
        throw std::runtime_error("truncate failed on " + path);
}

void SetModificationTime(const std::string& path, long long seconds) {
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (::utimes(path.c_str(), times) != 0)
        throw std::runtime_error("utimes failed on " + path);
}

std::string ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    return SortedNameList(std::move(names));
}

}  // namespace varnhold::test
