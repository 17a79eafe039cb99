/*
 * Two minimal catalog readers used as yardsticks. Each reads the index whole through raw system
 * calls. One then stats a stored file for each key of the "[Cache]" section; the other counts
 * ".uxx" names in one listing of the cache folder. Neither keeps what it reads.
 */
#include "bench/index_floor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace varnhold::bench {

namespace {

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    // A missing or unreadable index gives empty bytes, and both floors then return zero.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        // The size comes from fstat and read may return less, so it loops. An error or early end
        // stops the loop, and the resize keeps only what arrived.
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

size_t ReadIndexFloor(const std::string& indexPath, const std::string& cacheFolder) {
    const std::string bytes = ReadWhole(indexPath);
    const std::string_view text(bytes);
    std::string path = cacheFolder;
    size_t found = 0;
    bool inCache = false;
    // Lines split on '\n' with a trailing '\r' dropped, so CRLF and LF indexes both parse.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            // Any section header switches sections; only keys after exactly "[Cache]" count, with
            // case kept.
            inCache = line == "[Cache]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inCache || eq == std::string_view::npos)
            continue;
        // One buffer is cut back to the folder and then gets key plus ".uxx". cacheFolder must end
        // with a separator, as in "Cache/" + "ABC" + ".uxx".
        path.resize(cacheFolder.size());
        path.append(line.substr(0, eq)).append(".uxx");
        struct stat st {};
        // A key whose file is missing or is not a regular file is skipped; a key listed twice
        // counts twice.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ++found;
    }
    return found;
}

size_t ReadIndexAndFolderFloor(const std::string& indexPath, const std::string& cacheFolder) {
    const std::string bytes = ReadWhole(indexPath);
    DIR* dir = ::opendir(cacheFolder.c_str());
    if (dir == nullptr)
        return 0;
    size_t entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The length test keeps a name that is just ".uxx" out; the match is case-sensitive.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".uxx")
            ++entries;
    }
    ::closedir(dir);
    // The index bytes are used only for this emptiness test.
    return bytes.empty() ? 0 : entries;
}

}  // namespace varnhold::bench
