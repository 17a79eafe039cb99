#pragma once

#include <string>

#include "catalog/stored_file_lookup.h"
#include "ui/file_list_items.h"

namespace varnhold {

// Appends the cached files of the index at indexPath (stored files in cacheDir) to `items` as
// the catalog finds them, room made once for all of them. A missing index adds nothing; one
// that is there but cannot be read raises CacheIndexError. Raises what the list raises when it
// is out of room; the items so far stay.
void ReadFileListItems(const std::string& indexPath, const std::string& cacheDir,
                       FileListItems& items, const StoredFileNaming& naming);

}  // namespace varnhold
