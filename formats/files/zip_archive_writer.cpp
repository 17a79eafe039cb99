#include "formats/files/zip_archive_writer.h"

#include <zip.h>

#include <array>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace varnhold::formats {

namespace {

// The zip's flag for names in UTF-8 (general purpose bit 11).
constexpr uLong kUtf8Names = 1u << 11;
constexpr size_t kBufferSize = size_t{1} << 18;
constexpr uint64_t kZip64From = 0xFFFFFFFFull;

// minizip's file functions over the whole-or-absent file; its `opaque` is the file.
WholeFileWriter& FileOf(voidpf opaque) {
    return *static_cast<WholeFileWriter*>(opaque);
}

voidpf ZCALLBACK OpenArchive(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK ReadNothing(voidpf, voidpf, void*, uLong) {
    return 0;
}

uLong ZCALLBACK WriteArchive(voidpf opaque, voidpf, const void* bytes, uLong size) {
    return FileOf(opaque).Write(bytes, size) ? size : 0;
}

ZPOS64_T ZCALLBACK TellArchive(voidpf opaque, voidpf) {
    return FileOf(opaque).Position();
}

long ZCALLBACK SeekArchive(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    WholeFileWriter& file = FileOf(opaque);
    const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? file.Position()
                          : origin == ZLIB_FILEFUNC_SEEK_END ? file.Size()
                                                             : 0;
    return file.Seek(base + offset) ? 0 : -1;
}

int ZCALLBACK CloseArchive(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK ArchiveError(voidpf opaque, voidpf) {
    return FileOf(opaque).ok() ? 0 : 1;
}

// The local date and time the zip's own fields hold; before 1980 and after 2107, which they
// cannot hold, their first and their last moment.
tm_zip LocalZipTime(int64_t modifiedAt) {
    const tm_zip first{0, 0, 0, 1, 0, 1980};
    const tm_zip last{58, 59, 23, 31, 11, 2107};
    const std::time_t seconds = static_cast<std::time_t>(modifiedAt);
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr)  // beyond what the system's calendar holds, either way
        return modifiedAt < 0 ? first : last;
    if (local->tm_year < 80)
        return first;
    if (local->tm_year > 207)
        return last;
    tm_zip zipTime;
    zipTime.tm_sec = static_cast<uInt>(local->tm_sec);
    zipTime.tm_min = static_cast<uInt>(local->tm_min);
    zipTime.tm_hour = static_cast<uInt>(local->tm_hour);
    zipTime.tm_mday = static_cast<uInt>(local->tm_mday);
    zipTime.tm_mon = static_cast<uInt>(local->tm_mon);
    zipTime.tm_year = static_cast<uInt>(local->tm_year + 1900);
    return zipTime;
}

// The "UT" extra field (0x5455) with the modification time alone: the same in the local and
// the central header. Its time is 32 bits, as zip tools write it: a time before 1970 signed, one
// past 2038 unsigned (unzip reads it so when the zip's own date is past 2038 too). A time those
// bits cannot hold is left to the local date.
std::vector<uint8_t> ExactTimeField(int64_t modifiedAt) {
    if (modifiedAt < INT32_MIN || modifiedAt > int64_t{UINT32_MAX})
        return {};
    const auto time = static_cast<uint32_t>(modifiedAt);
    return {0x55,
            0x54,
            5,
            0,
            1,  // tag, size, "modification time present"
            static_cast<uint8_t>(time),
            static_cast<uint8_t>(time >> 8),
            static_cast<uint8_t>(time >> 16),
            static_cast<uint8_t>(time >> 24)};
}

}  // namespace

ZipArchiveWriter::ZipArchiveWriter(WholeFileWriter& file) : file_(file) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenArchive;
    functions.zread_file = ReadNothing;
    functions.zwrite_file = WriteArchive;
    functions.ztell64_file = TellArchive;
    functions.zseek64_file = SeekArchive;
    functions.zclose_file = CloseArchive;
    functions.zerror_file = ArchiveError;
    functions.opaque = &file_;
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip_ == nullptr)
        Fail(file_.ok() ? "the archive cannot be started" : file_.failure().reason);
}

ZipArchiveWriter::~ZipArchiveWriter() {
    // An archive given up still has its memory freed; what it writes is never placed.
    if (zip_ != nullptr)
        zipClose(zip_, nullptr);
}

bool ZipArchiveWriter::Fail(std::string reason) {
    if (failure_.empty())
        failure_ = file_.ok() ? std::move(reason) : file_.failure().reason;
    return false;
}

bool ZipArchiveWriter::Add(const std::string& path, int64_t modifiedAt, uint64_t size,
                           ByteReader& bytes) {
    if (!failure_.empty())
        return false;
    zip_fileinfo info{};
    info.tmz_date = LocalZipTime(modifiedAt);
    const std::vector<uint8_t> extra = ExactTimeField(modifiedAt);
    const auto extraSize = static_cast<uInt>(extra.size());
    if (zipOpenNewFileInZip4_64(zip_, path.c_str(), &info, extra.data(), extraSize, extra.data(),
                                extraSize, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                kUtf8Names, size >= kZip64From ? 1 : 0) != ZIP_OK)
        return Fail("the archive cannot take " + path);
    std::vector<uint8_t> buffer(kBufferSize);
    for (;;) {
        const std::optional<size_t> got = bytes.Read(buffer);
        if (!got)
            return Fail("the file cannot be read");
        if (*got == 0)
            break;
        if (zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(*got)) != ZIP_OK)
            return Fail("the archive cannot be written");
    }
    if (zipCloseFileInZip(zip_) != ZIP_OK)
        return Fail("the archive cannot be written");
    return true;
}

bool ZipArchiveWriter::Finish() {
    if (!failure_.empty())
        return false;
    void* zip = std::exchange(zip_, nullptr);
    if (zipClose(zip, nullptr) != ZIP_OK)
        return Fail("the archive cannot be written");
    return file_.ok() || Fail("");
}

}  // namespace varnhold::formats
