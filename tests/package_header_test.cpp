// The package header reader on packages written from the format's description, sound and
// damaged in every way the header and its tables can be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "formats/files/package_file.h"
#include "formats/package_header.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold::formats {
namespace {

PackageReading ReadBytes(const std::string& bytes) {
    return ReadPackageHeader(MemoryPackageBytes(bytes));
}

test::TestPackage WithNeeds(uint16_t version) {
    test::TestPackage package;
    package.version = version;
    package.needs = {"Engine", "Botpack", "UnrealShare"};
    package.extra = {{"Core", "Class", -1, "Actor"},      // inside Engine: not a package needed
                     {"Core", "Package", -2, "Effects"},  // a group inside Botpack
                     {"Engine", "Texture", 0, "Skin"}};   // no outer, but not a package
    return package;
}

TEST(PackageHeader, ReadsBothHeaderForms) {
    for (const uint16_t version : {61, 62, 63, 64, 66, 67, 68, 69, 100, 128}) {
        SCOPED_TRACE(version);
        test::TestPackage package = WithNeeds(version);
        package.licensee = 7;
        package.flags = 0x81;
        const PackageReading reading = ReadBytes(test::WritePackage(package).bytes);

        ASSERT_TRUE(reading.header) << reading.problem;
        EXPECT_EQ(reading.fault, PackageFault::None);
        EXPECT_EQ(reading.problem, "");
        const PackageHeader& header = *reading.header;
        EXPECT_EQ(header.version, version);
        EXPECT_EQ(header.licensee, 7);
        EXPECT_EQ(header.flags, 0x81u);
        // Before 68 the GUID is the last of the heritage table's.
        EXPECT_EQ(header.guid, package.guid);
        EXPECT_EQ(GuidText(header.guid), "11111111222222223333333344444444");
        const std::vector<PackageGeneration> generations = {{3, 10}, {5, 12}};
        EXPECT_EQ(header.generations,
                  version >= 68 ? generations : std::vector<PackageGeneration>{});
        EXPECT_EQ(header.imports, (std::vector<std::string>{"Engine", "Botpack", "UnrealShare"}));
    }
}

TEST(PackageHeader, GuidTextIsThirtyTwoUpperCaseHexDigits) {
    EXPECT_EQ(GuidText({0x0123ABCD, 0, 0xFFFFFFFF, 0xA}), "0123ABCD00000000FFFFFFFF0000000A");
    EXPECT_EQ(GuidText({0x9E2A83C1, 1, 2, 3}), test::KeyOf({0x9E2A83C1, 1, 2, 3}));
}

TEST(PackageHeader, NeededPackagesAreTopLevelPackageImportsEachOnce) {
    test::TestPackage package;
    package.needs = {"Engine", "Core"};
    package.extra = {{"Core", "package", 0, "ENGINE"},    // case does not matter: once
                     {"Core", "PACKAGE", 0, "Fire"},      // the class name in any case
                     {"Core", "Package", 1, "InExport"},  // inside an export: not top level
                     {"Core", "Class", 0, "Object"}};
    package.names = {"Unused"};
    // Export 0 exists for the reference above.
    test::WrittenPackage written = test::WritePackage(package);
    test::PutI32(written.bytes, written.exportCountAt, 1);
    written.bytes += std::string(12, '\0');

    const PackageReading reading = ReadBytes(written.bytes);

    ASSERT_TRUE(reading.header) << reading.problem;
    EXPECT_EQ(reading.header->imports, (std::vector<std::string>{"Engine", "Core", "Fire"}));
}

// Names longer than 63 bytes and indexes above 63 take compact indexes of several bytes.
// The game stores a name beyond ASCII in the Windows code page, one byte a letter, as it
// writes its index: names come out as UTF-8 decoded as the index's are, in both name forms.
TEST(PackageHeader, NamesAreDecodedAsTheIndexIs) {
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {"Caf\xE9", "Caf\u00E9"},            // Windows-1252
        {"Caf\u00E9", "Caf\u00E9"},          // already UTF-8: kept
        {"\x80uro\x9F", "\u20ACuro\u0178"},  // the code page's own letters in 0x80..0x9F
        {"\x81", "\u0081"},                  // a byte it leaves undefined: that C1 control
        {"\xC3", "\u00C3"},                  // a lone lead byte is a letter of its own
    };
    for (const uint16_t version : {62, 69}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(version) + " " + c.read);
            test::TestPackage package = test::PackageNeeding("Map.unr", {c.stored, "Core"});
            package.version = version;
            const PackageReading reading = ReadBytes(test::WritePackage(package).bytes);
            ASSERT_TRUE(reading.header) << reading.problem;
            EXPECT_EQ(reading.header->imports, (std::vector<std::string>{c.read, "Core"}));
        }
    }
}

TEST(PackageHeader, LongNamesAndManyNamesUseLongerCompactIndexes) {
    test::TestPackage package;
    for (int i = 0; i < 9000; ++i)
        package.names.push_back("Name" + std::to_string(i));
    const std::string longName(70000, 'L');  // a three-byte length
    package.needs = {std::string(100, 'P'), longName};
    package.extra = {{"Core", "Package", 0, "Name8999"}};  // index above 8191: three bytes

    const PackageReading reading = ReadBytes(test::WritePackage(package).bytes);

    ASSERT_TRUE(reading.header) << reading.problem;
    EXPECT_EQ(reading.header->imports,
              (std::vector<std::string>{std::string(100, 'P'), longName, "Name8999"}));
}

TEST(PackageHeader, CompactIndexesOfEveryLength) {
    for (const int64_t value :
         {0LL, 1LL, 63LL, 64LL, 8191LL, 8192LL, 1048575LL, 1048576LL, 134217727LL, 134217728LL,
          2147483647LL, -1LL, -64LL, -2147483647LL}) {
        SCOPED_TRACE(value);
        // A name index written with this value: in range only for the small ones.
        test::TestPackage package;
        package.needs = {"Engine"};
        test::WrittenPackage written = test::WritePackage(package);
        // Rewrite the import's class package index (its first field) with the value.
        std::string bytes = written.bytes.substr(0, written.importTableAt) +
                            test::CompactIndex(value) +
                            written.bytes.substr(written.importTableAt + 1);
        test::PutI32(bytes, written.exportOffsetAt, static_cast<int32_t>(bytes.size()));
        const PackageReading reading = ReadBytes(bytes);
        const bool inRange = value >= 0 && value < static_cast<int64_t>(written.nameTable.size());
        if (inRange) {
            EXPECT_TRUE(reading.header) << reading.problem;
        } else {
            EXPECT_EQ(reading.problem, "damaged: name index " + std::to_string(value) +
                                           " out of range in the import table");
        }
    }
}

TEST(PackageHeader, NotAPackage) {
    for (const std::string& bytes : {std::string(), std::string("\xC1\x83\x2A"),
                                     std::string("PK\x03\x04 not a package at all"),
                                     std::string("\x9E\x2A\x83\xC1 big-endian tag", 18)}) {
        const PackageReading reading = ReadBytes(bytes);
        EXPECT_FALSE(reading.header);
        EXPECT_EQ(reading.fault, PackageFault::NotAPackage);
        EXPECT_EQ(reading.problem, "not a package");
    }
}

// A package's problem with the byte counts of a cut short file taken out: "cut short after
// 40 of at least 44 bytes, in the header" reads "cut short, in the header".
std::string WithoutByteCounts(const std::string& problem) {
    static const std::regex counts(" after [0-9,]+ of at least [0-9,]+ bytes,");
    return std::regex_replace(problem, counts, ",");
}

// Every prefix of a sound package is cut short somewhere, and says where.
TEST(PackageHeader, EveryPrefixIsCutShort) {
    for (const uint16_t version : {63, 69}) {
        SCOPED_TRACE(version);
        const test::WrittenPackage written = test::WritePackage(WithNeeds(version));
        for (size_t size = 4; size < written.bytes.size(); ++size) {
            SCOPED_TRACE(size);
            const PackageReading reading = ReadBytes(written.bytes.substr(0, size));
            ASSERT_FALSE(reading.header);
            EXPECT_EQ(reading.fault, PackageFault::CutShort);
            std::string part = "header";
            if (version >= 68 && size >= written.guidCountAt + 4)
                part = "generation table";
            if (size >= written.headerEnd)
                part = "name table";
            if (size >= written.importTableAt)
                part = "import table";
            if (version < 68 && size >= written.headerEnd)
                part = "heritage table";  // it lies at the end, and is checked first
            EXPECT_EQ(WithoutByteCounts(reading.problem), "cut short, in the " + part);
            EXPECT_EQ(reading.problem.rfind("cut short after " + std::to_string(size) + " of", 0),
                      0u);
        }
    }
}

struct HeaderDamage {
    const char* what;
    uint16_t version;
    // Changes the written package; returns the bytes to read.
    std::function<std::string(test::WrittenPackage&)> change;
    PackageFault fault;
    std::string problem;
};

std::string Patched(test::WrittenPackage& w, size_t at, int32_t value) {
    test::PutI32(w.bytes, at, value);
    return w.bytes;
}

TEST(PackageHeader, DamagedHeadersAreReportedNeverTrusted) {
    using F = PackageFault;
    const std::vector<HeaderDamage> cases = {
        {"negative name count", 69, [](auto& w) { return Patched(w, w.nameCountAt, -1); },
         F::Damaged, "damaged: negative name count"},
        {"negative import count", 69, [](auto& w) { return Patched(w, w.importCountAt, -5); },
         F::Damaged, "damaged: negative import count"},
        {"negative export count", 69, [](auto& w) { return Patched(w, w.exportCountAt, -1); },
         F::Damaged, "damaged: negative export count"},
        {"negative generation count", 69, [](auto& w) { return Patched(w, w.guidCountAt, -1); },
         F::Damaged, "damaged: negative generation count"},
        {"negative heritage count", 63, [](auto& w) { return Patched(w, w.guidCountAt, -1); },
         F::Damaged, "damaged: negative heritage count"},
        {"no heritage", 63, [](auto& w) { return Patched(w, w.guidCountAt, 0); }, F::Damaged,
         "damaged: no heritage: the package has no GUID"},
        {"negative name offset", 69, [](auto& w) { return Patched(w, w.nameOffsetAt, -8); },
         F::Damaged, "damaged: negative name table offset"},
        {"negative import offset", 69, [](auto& w) { return Patched(w, w.importOffsetAt, -8); },
         F::Damaged, "damaged: negative import table offset"},
        {"negative heritage offset", 63,
         [](auto& w) { return Patched(w, w.heritageOffsetAt, -16); }, F::Damaged,
         "damaged: negative heritage table offset"},
        {"name count past the end", 69,
         [](auto& w) { return Patched(w, w.nameCountAt, 0x7FFFFFFF); }, F::CutShort,
         "cut short, in the name table"},
        {"name offset past the end", 69,
         [](auto& w) { return Patched(w, w.nameOffsetAt, 0x7FFFFFF0); }, F::CutShort,
         "cut short, in the name table"},
        {"import count past the end", 69, [](auto& w) { return Patched(w, w.importCountAt, 1000); },
         F::CutShort, "cut short, in the import table"},
        {"import offset past the end", 69,
         [](auto& w) {
             return Patched(w, w.importOffsetAt, static_cast<int32_t>(w.bytes.size() + 1));
         },
         F::CutShort, "cut short, in the import table"},
        {"export offset past the end", 69,
         [](auto& w) {
             Patched(w, w.exportCountAt, 1);
             return Patched(w, w.exportOffsetAt, static_cast<int32_t>(w.bytes.size()));
         },
         F::CutShort, "cut short, in the export table"},
        {"generation count past the end", 69,
         [](auto& w) { return Patched(w, w.guidCountAt, 0x10000000); }, F::CutShort,
         "cut short, in the generation table"},
        {"heritage count past the end", 63,
         [](auto& w) { return Patched(w, w.guidCountAt, 0x7FFFFFFF); }, F::CutShort,
         "cut short, in the heritage table"},
        {"heritage offset past the end", 63,
         [](auto& w) {
             return Patched(w, w.heritageOffsetAt, static_cast<int32_t>(w.bytes.size()));
         },
         F::CutShort, "cut short, in the heritage table"},
        {"name table reads into the imports and past the end", 69,
         [](auto& w) { return Patched(w, w.nameOffsetAt, static_cast<int32_t>(w.importTableAt)); },
         F::CutShort, "cut short, in the name table"},
        {"name index out of range", 69,
         [](auto& w) {
             w.bytes[w.importTableAt + 1] = static_cast<char>(w.nameTable.size());
             return w.bytes;
         },
         F::Damaged, "damaged: name index 5 out of range in the import table"},
        {"negative name index", 69,
         [](auto& w) {
             w.bytes[w.importTableAt + 6] = '\x81';  // the object name: -1
             return w.bytes;
         },
         F::Damaged, "damaged: name index -1 out of range in the import table"},
        {"outer past the imports", 69,
         [](auto& w) { return Patched(w, w.importTableAt + 2, -100); }, F::Damaged,
         "damaged: object reference -100 out of range in the import table"},
        {"outer past the exports", 69, [](auto& w) { return Patched(w, w.importTableAt + 2, 1); },
         F::Damaged, "damaged: object reference 1 out of range in the import table"},
        {"compact index cut short at the end", 69,
         [](auto& w) {
             // The last import's object name says more bytes follow, and the file ends.
             w.bytes.back() = static_cast<char>(w.bytes.back() | 0x40);
             return w.bytes;
         },
         F::CutShort, "cut short, in the import table"},
        {"compact index too large", 69,
         [](auto& w) {
             const std::string big = "\x7F\xFF\xFF\xFF\xFF";  // 35 bits set
             std::string bytes =
                 w.bytes.substr(0, w.importTableAt) + big + w.bytes.substr(w.importTableAt + 1);
             test::PutI32(bytes, w.exportOffsetAt, static_cast<int32_t>(bytes.size()));
             return bytes;
         },
         F::Damaged, "damaged: a number too large in the import table"},
        {"negative name length", 69,
         [](auto& w) {
             w.bytes[w.nameTableAt] = '\x85';
             return w.bytes;
         },
         F::Damaged, "damaged: negative name length in the name table"},
        {"name length past the end", 69,
         [](auto& w) {
             // The first name's length, as a four-byte compact index of 100 million.
             return w.bytes.substr(0, w.nameTableAt) + test::CompactIndex(100'000'000) +
                    w.bytes.substr(w.nameTableAt + 1);
         },
         F::CutShort, "cut short, in the name table"},
        {"NUL-ended name without its NUL", 63,
         [](auto& w) {
             Patched(w, w.nameCountAt, 1);
             Patched(w, w.importCountAt, 0);
             Patched(w, w.guidCountAt, 1);
             Patched(w, w.heritageOffsetAt, static_cast<int32_t>(w.headerEnd));
             w.bytes.resize(w.headerEnd + 16);  // the heritage GUID, then the name's bytes
             Patched(w, w.nameOffsetAt, static_cast<int32_t>(w.headerEnd + 16));
             return w.bytes + std::string(100, 'x');
         },
         F::CutShort, "cut short, in the name table"},
    };
    for (const HeaderDamage& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestPackage package;
        package.version = c.version;
        package.needs = {"Engine"};  // names: Core, Package, Engine; one import
        package.names = {"Fourth", "Fifth"};
        test::WrittenPackage written = test::WritePackage(package);
        const std::string bytes = c.change(written);

        const PackageReading reading = ReadBytes(bytes);

        EXPECT_FALSE(reading.header);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(WithoutByteCounts(reading.problem), c.problem);
        if (c.fault == F::CutShort) {
            EXPECT_EQ(reading.problem.rfind("cut short after " + std::to_string(bytes.size()), 0),
                      0u);
        }
    }
}

// How far a file is cut short, in bytes as people write them: what the file holds, and the
// least the header and tables say it needs (its whole size where the last table is cut).
TEST(PackageHeader, CutShortSaysHowFarInBytes) {
    test::TestPackage package;
    package.needs = {"Engine"};
    test::WrittenPackage written = test::WritePackage(package);
    const std::string whole = written.bytes;
    EXPECT_EQ(ReadBytes(whole.substr(0, whole.size() - 2)).problem,
              "cut short after " + std::to_string(whole.size() - 2) + " of at least " +
                  std::to_string(whole.size()) + " bytes, in the import table");

    std::string padded = whole + std::string(2048 - whole.size(), '\0');
    test::PutI32(padded, written.importOffsetAt, 70'000);
    EXPECT_EQ(ReadBytes(padded).problem,
              "cut short after 2,048 of at least 70,007 bytes, in the import table");
    test::PutI32(padded, written.importCountAt, 200'000'000);
    EXPECT_EQ(ReadBytes(padded).problem,
              "cut short after 2,048 of at least 1,400,070,000 bytes, in the import table");
}

// A header that asks for more tables than any package has is not followed to the end.
TEST(PackageHeader, TablesBeyondTheLimitAreNotRead) {
    test::TestPackage package;
    test::WrittenPackage written = test::WritePackage(package);
    const size_t nameLength = kPackageTableLimit + 10;
    std::string bytes = written.bytes.substr(0, written.nameTableAt) +
                        test::CompactIndex(static_cast<int64_t>(nameLength)) +
                        std::string(nameLength + 4, 'N');
    test::PutI32(bytes, written.nameCountAt, 1);
    test::PutI32(bytes, written.importCountAt, 0);

    const PackageReading reading = ReadBytes(bytes);

    EXPECT_EQ(reading.fault, PackageFault::TooLarge);
    EXPECT_EQ(reading.problem, "too large to read: its tables pass 16 MiB");
}

// Files of 8 GiB (sparse) whose headers ask for a billion names, a name of 2 GiB or a quarter
// of a billion generations: reading stops at the limit instead of reading or allocating
// gigabytes.
TEST(PackageFile, HugeFileIsReadOnlyAsFarAsTheLimit) {
    test::TempFolder temp;
    const std::string path = temp / "huge.uxx";
    const struct {
        const char* what;
        std::function<std::string(test::WrittenPackage&)> header;
    } cases[] = {
        {"a billion names",
         [](test::WrittenPackage& w) {
             test::PutI32(w.bytes, w.nameCountAt, 1'000'000'000);
             return w.bytes.substr(0, w.nameTableAt);
         }},
        {"a name of 2 GiB",
         [](test::WrittenPackage& w) {
             test::PutI32(w.bytes, w.nameCountAt, 1);
             return w.bytes.substr(0, w.nameTableAt) + test::CompactIndex(0x7FFFFFFF);
         }},
        {"a quarter of a billion generations",
         [](test::WrittenPackage& w) {
             test::PutI32(w.bytes, w.guidCountAt, 250'000'000);
             return w.bytes.substr(0, w.guidCountAt + 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WrittenPackage written = test::WritePackage(test::TestPackage{});
        test::WriteFile(path, c.header(written));
        test::SetFileSize(path, 8LL << 30);

        const PackageReading reading = ReadPackageFile(path);

        EXPECT_EQ(reading.fault, PackageFault::TooLarge);
        EXPECT_EQ(reading.problem, "too large to read: its tables pass 16 MiB");
    }
}

TEST(PackageFile, OnlyRegularFilesAreRead) {
    test::TempFolder temp;
    test::MakeFolders(temp / "folder.uxx");
    struct Case {
        std::string path;
        std::string problem;
    };
#ifndef _WIN32
    const std::string fifo = temp / "pipe.uxx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    // One list, not pushed to: MinGW's GCC 12 warns falsely of bounds on a pushed case.
    const std::vector<Case> cases = {
        {temp / "folder.uxx", "cannot be read: not a regular file"},
        {temp / "missing.uxx", "cannot be read: No such file or directory"},
#ifdef _WIN32
        {"NUL", "cannot be read: not a regular file"},
#else
        {fifo, "cannot be read: not a regular file"},  // no writer: must not wait
        {"/dev/zero", "cannot be read: not a regular file"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PackageReading reading = ReadPackageFile(c.path);
        EXPECT_EQ(reading.fault, PackageFault::Unreadable);
        EXPECT_EQ(reading.problem, c.problem);
    }
}

TEST(PackageFile, ReadsAPackageOnDisk) {
    test::TempFolder temp;
    test::WriteFile(temp / "p.uxx", test::WritePackage(WithNeeds(69)).bytes);
    const PackageReading reading = ReadPackageFile(temp / "p.uxx");
    ASSERT_TRUE(reading.header) << reading.problem;
    EXPECT_EQ(reading.header->imports.size(), 3u);
}

}  // namespace
}  // namespace varnhold::formats
