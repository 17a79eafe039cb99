/*
 * Holds the export table. Its two per-file rows adapt FilePackOptions to their own encoder's
 * options. The zip and game's-own rows have no packer, and the caller handles them by their
 * layout. Lookup scans the rows for an exact name.
 */
#include "formats/export_formats.h"

#include <string>

#include "formats/uz2_format.h"
#include "formats/uz2_writer.h"
#include "formats/uz_format.h"
#include "formats/uz_writer.h"

namespace varnhold::formats {

namespace {

CodecResult PackUz2File(ByteReader& original, ByteWriter& packed, const FilePackOptions& options) {
    return PackUz2(original, packed, {.pool = options.pool});
}

CodecResult PackUzFile(ByteReader& original, ByteWriter& packed, const FilePackOptions& options) {
    // Only the .uz encoder asks for a spill store. A .uz2 export therefore never creates one, and
    // a store that cannot be made fails the pack before any byte is read.
    SpillStore* spill = options.spill ? options.spill() : nullptr;
    if (spill == nullptr)
        return {.fault = CodecFault::WriteFailed, .problem = "no temporary store could be made"};
    return EncodeUz(original, packed, *spill,
                    {.name = std::string(options.name), .pool = options.pool});
}

constexpr ExportFormat kExportFormats[] = {
    {"zip", "", "one archive TARGET holding the content folders", ExportLayout::OneArchive},
    {"uz2", kUz2Extension, "TARGET/NAME.uz2 each, for a redirect server", ExportLayout::EachFile,
     PackUz2File},
    {"uz", kUzExtension, "TARGET/NAME.uz each, for a redirect server", ExportLayout::EachFile,
     PackUzFile},
    {"redirect", "",
     "the game's own: .uz for Unreal Tournament, Unreal and Deus Ex, .uz2 for the others",
     ExportLayout::GamesOwn},
};

}  // namespace

std::span<const ExportFormat> ExportFormats() {
    return kExportFormats;
}

const ExportFormat* FindExportFormat(std::string_view name) {
    for (const ExportFormat& format : kExportFormats) {
        if (format.name == name)
            return &format;
    }
    return nullptr;
}

}  // namespace varnhold::formats
