// unpack: .uz2 and .uz files of redirect servers back into the files they hold, each checked
// to its last byte before it takes its name, so a damaged file leaves nothing behind.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/pack_commands.h"
#include "cli/printable.h"
#include "cli/progress_and_questions.h"
#include "cli/transfer_steps.h"
#include "formats/files/file_byte_stream.h"
#include "formats/portable_file_name.h"
#include "formats/uz2_format.h"
#include "formats/uz2_reader.h"
#include "formats/uz_format.h"
#include "formats/uz_reader.h"
#include "platform/files/file_system.h"
#include "platform/files/random_access_file.h"
#include "platform/files/whole_file_writer.h"
#include "platform/text/text_case.h"
#include "platform/threads/worker_pool.h"

namespace varnhold {

namespace {

using formats::CodecFault;
using formats::CodecResult;

// What an unpacked file may hold at most: the engine reads no package of 2 GiB or more, and a
// small hostile file (a .uz may stand for some 340 times its size, a .uz2 for 1,000 times)
// must not fill the disk before its damage shows.
constexpr uint64_t kUnpackedLimit = (uint64_t{1} << 31) - 1;

struct Unpacked {
    bool ok = false;
    bool kept = false;
    std::string destination;
    std::string reason;
};

Unpacked Failed(std::string reason) {
    return {false, false, "", std::move(reason)};
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsAsciiNoCase(text.substr(text.size() - end.size()), end);
}

Unpacked UnpackOne(const std::string& path, const FolderNames& names, WorkerPool& pool,
                   const ConfirmReplace& confirm) {
    const std::string fileName = NamePart(path);
    const bool uz2 = EndsWithNoCase(fileName, formats::kUz2Extension);
    if (!uz2 && !EndsWithNoCase(fileName, formats::kUzExtension))
        return Failed("not a .uz2 or .uz file");
    std::string error;
    const std::optional<RandomAccessFile> packed = RandomAccessFile::Open(path, error);
    if (!packed)
        return Failed(CannotRead("it", error));
    formats::FileByteReader reader(*packed);

    // A .uz2 holds the name of no file: the original's is its own less ".uz2". A .uz stores
    // the original's name, which must be a plain name before any of its bytes is decoded.
    std::string name;
    formats::UzHeader header;
    if (uz2) {
        name = fileName.substr(0, fileName.size() - formats::kUz2Extension.size());
    } else {
        const formats::UzHeaderReading reading = formats::ReadUzHeader(reader);
        if (!reading.result.ok()) {
            return Failed(reading.result.fault == CodecFault::ReadFailed
                              ? CannotRead("it", reader.failure())
                              : "damaged: " + reading.result.problem);
        }
        header = reading.header;
        name = header.name;
    }
    if (!formats::IsPortableFileName(name)) {
        return Failed(uz2 ? "its name less .uz2 is not a plain file name"
                          : "the name it holds is not a plain file name: " + name);
    }

    Unpacked unpacked;
    unpacked.destination = names.PathFor(name);
    if (unpacked.destination.empty())
        return Failed(names.Problem());
    bool replace = false;
    if (EntryExists(unpacked.destination)) {
        if (confirm(FactsOfExisting(unpacked.destination)) != ReplaceChoice::Replace)
            return {false, true, unpacked.destination, ""};
        replace = true;
    }
    WholeFileWriter file(unpacked.destination);
    if (!file.ok())
        return Failed(file.failure().reason);
    formats::WholeFileByteWriter writer(file, kUnpackedLimit);
    const CodecResult result =
        uz2 ? formats::UnpackUz2(reader, writer, {.pool = &pool})
            : formats::DecodeUzData(reader, header.tag, writer, {.pool = &pool});
    if (!result.ok()) {
        if (result.fault == CodecFault::ReadFailed)
            return Failed(CannotRead("it", reader.failure()));
        if (result.fault == CodecFault::WriteFailed && writer.overLimit())
            return Failed("it unpacks to more than " + std::to_string(kUnpackedLimit) +
                          " bytes, more than any package the game loads");
        if (result.fault == CodecFault::WriteFailed && !writer.failure().empty())
            return Failed(writer.failure());
        return Failed("damaged: " + result.problem);
    }
    const CopyResult placed = file.Place(replace);
    if (placed.outcome == CopyOutcome::DestinationExists)
        return {false, true, unpacked.destination, ""};
    if (placed.outcome == CopyOutcome::Failed)
        return Failed(placed.reason);
    unpacked.ok = true;
    return unpacked;
}

}  // namespace

int RunUnpack(const std::vector<std::string>& files, const std::string& target,
              Overwrite overwrite) {
    // No game's cache takes anything, not even a folder.
    if (!target.empty())
        RefuseCacheFolders(target, IncludeTrailingSlash(target), CacheFoldersOfEveryGame(nullptr));
    const std::string folder = MakeFolder(target, "the folder to unpack into");

    WorkerPool pool;
    ProgressLine progress(files.size());
    const ConfirmReplace confirm = ReplaceAnswer(overwrite, progress);
    FolderNames names(folder);
    bool anyFailed = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string shown = Printable(files[i]);
        progress.Show(i, shown);
        const Unpacked unpacked = UnpackOne(files[i], names, pool, confirm);
        progress.Clear();
        if (unpacked.ok || unpacked.kept)
            names.Placed(unpacked.destination);
        if (unpacked.ok) {
            std::cout << "unpacked " << shown << " -> " << Printable(unpacked.destination) << '\n';
        } else if (unpacked.kept) {
            std::cout << "kept " << shown << '\n';
        } else {
            std::cout << "failed " << shown << ": " << Printable(unpacked.reason) << '\n';
            anyFailed = true;
        }
        std::cout.flush();
    }
    return anyFailed ? kExitFailure : kExitSuccess;
}

}  // namespace varnhold
