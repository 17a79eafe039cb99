#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnhold {

// The names in a folder, sorted, without "." and ".."; nullopt when it cannot be listed, and
// `problem` then says why in plain words ("permission denied").
std::optional<std::vector<std::string>> ListFolderEntryNames(const std::string& folder,
                                                             std::string& problem);

// The same, with none when the folder cannot be listed.
inline std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::string problem;
    return ListFolderEntryNames(folder, problem).value_or(std::vector<std::string>());
}

}  // namespace varnhold
