#pragma once

// The forms `export --as` writes cached files in, as one table: the command line's choices and
// their help, the pack command and the game table's redirect formats all read it, and the bash
// completion asks the program for its names. Each row gives the name --as takes, the extension
// each file it packs gets, what --help says of it, and how it is written:
//
// - file by file (the redirect formats, .uz2 and .uz): each file through the row's packer into
//   a file of its own, its name and the row's extension;
// - every file into one archive (zip): the zip writer, files/zip_archive_writer.h;
// - the game's own redirect format: the row of the per-file format the game's description
//   names.
//
// A new format packed file by file is one row and one packer.

#include <functional>
#include <span>
#include <string_view>

#include "formats/byte_stream.h"
#include "formats/codec_result.h"
#include "formats/spill_store.h"
#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

// What a packer is given besides the bytes.
struct FilePackOptions {
    std::string_view name;       // the original's file name (a .uz stores it)
    WorkerPool* pool = nullptr;  // none: every block on the calling thread
    // For a packer that keeps its coded stream between two passes (spill_store.h): makes the
    // store, at most once a file, or gives nullptr when it cannot be made (the caller keeps
    // why). A packer that needs none never calls it.
    std::function<SpillStore*()> spill;
};

// Packs `original` into `packed` and says how it went (codec_result.h). Without a spill store
// where it needs one, the result is WriteFailed and nothing is read or written.
using FilePacker = CodecResult (*)(ByteReader& original, ByteWriter& packed,
                                   const FilePackOptions& options);

enum class ExportLayout {
    EachFile,    // each file packed on its own by the row's packer
    OneArchive,  // every file into one archive
    GamesOwn,    // the game's own redirect format, another row
};

struct ExportFormat {
    std::string_view name;       // as --as takes it: "uz2"
    std::string_view extension;  // what each file packed gets: ".uz2"; "" but file by file
    std::string_view help;       // what --help says of it after its name
    ExportLayout layout = ExportLayout::EachFile;
    FilePacker pack = nullptr;  // file by file only
};

// Every row, in the order --help lists them.
std::span<const ExportFormat> ExportFormats();
// The row named `name` (as --as takes it), nullptr when there is none.
const ExportFormat* FindExportFormat(std::string_view name);

}  // namespace varnhold::formats
