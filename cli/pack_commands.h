#pragma once

// export --as and unpack: cached files made ready to pass on (one zip archive for a friend, or
// the compressed files a redirect server gives game clients), and redirect files unpacked.

#include <string>
#include <vector>

#include "cli/commands.h"
#include "formats/export_formats.h"

namespace varnhold {

// Packs the cached files `request` chooses in `format`, a row of the export formats' table.
// Files no content folder takes are skipped, as export skips them. Returns the exit status.
int RunPack(const std::string& target, const formats::ExportFormat& format,
            const TransferRequest& request);

// Unpacks each .uz2 (into FOLDER/NAME, its own name less ".uz2") and .uz (into FOLDER/the name
// stored in it) into `folder`, made when missing. Returns the exit status.
int RunUnpack(const std::vector<std::string>& files, const std::string& folder,
              Overwrite overwrite);

}  // namespace varnhold
