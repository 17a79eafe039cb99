// varnhold-cli export --as and unpack, run as a separate process on fixture game folders: files
// packed for a redirect server and unpacked again, zip archives read back by Python's zipfile,
// damaged and hostile redirect files, and the whole-or-absent rule for every file written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/export_formats.h"
#include "formats/spill_store.h"
#include "formats/uz_format.h"
#include "formats/uz_writer.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_permissions.h"
#include "tests/support/fixture_game.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

using test::Lines;

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Sample(size_t size, uint32_t seed = 7) {
    return Text(test::SampleBytes(size, seed));
}

// A fixture game of one cached file per entry, keyed K0, K1, ..., its stored files stand-in bytes
// rather than packages: export runs with --damaged, which copies such files as they are; `ini`
// names the game's own ini in System ("" for Unreal Tournament, which needs none).
class Sharing : public ::testing::Test {
protected:
    void MakeGame(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& ini = "") {
        std::vector<test::CachedFile> cached;
        for (size_t i = 0; i < files.size(); ++i)
            cached.push_back({"K" + std::to_string(i), files[i].first, files[i].second});
        cache_ = test::MakeGameFolder(Game(), cached);
        if (!ini.empty()) {
            const std::string& map = files.front().first;
            test::WriteGameIni(
                Game() + "/System", ini,
                {"CachePath=../Cache", "Paths=../Maps/*" + map.substr(map.rfind('.')),
                 "Paths=../System/*.u"});
        }
    }
    std::string Game() const { return base_ + "game"; }
    std::string Out() const { return base_ + "out"; }
    std::string Stored(size_t i) const { return cache_ + "K" + std::to_string(i) + ".uxx"; }

    test::CliOutcome Cli(std::vector<std::string> args,
                         std::optional<unsigned long long> fileSizeLimit = std::nullopt) {
        test::ProgramRun run;
        run.args = std::move(args);
        run.fileSizeLimit = fileSizeLimit;
        return test::RunProgram(VARNHOLD_CLI, run);
    }
    test::CliOutcome Export(const std::string& format, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"export", "--damaged", Out(), "--as",
                                         format,   "--game",    Game()};
        args.insert(args.end(), more.begin(), more.end());
        if (more.empty())
            args.push_back("--all");
        return Cli(args);
    }
    test::CliOutcome Unpack(const std::vector<std::string>& files, const std::string& to,
                            const std::string& overwrite = "never") {
        std::vector<std::string> args = {"unpack"};
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), {"--to", to, "--overwrite", overwrite});
        return Cli(args);
    }

    test::TempFolder temp_;
    std::string base_ = temp_.Path();  // where the game and the output folder are
    std::string cache_;
};

// ---------------------------------------------------------------------------------------------
// Round trips through both commands

struct RoundTrip {
    const char* label;
    std::string bytes;
};

// Sizes around a .uz2 chunk (32,768 bytes of the original) and a .uz block (0x40000 bytes of
// the run-length stream), long runs of one byte, and several MB.
std::vector<RoundTrip> RoundTrips() {
    return {
        {"1 byte", "x"},
        {"32767", Sample(32767)},
        {"32768", Sample(32768)},
        {"32769", Sample(32769)},
        {"0x3FFFF", Sample(0x3FFFF)},
        {"0x40000", Sample(0x40000)},
        {"0x40001", Sample(0x40001)},
        {"255 equal bytes", std::string(255, '\0') + Sample(300)},
        {"256 equal bytes", Sample(300) + std::string(256, 'A') + Sample(300, 2)},
        {"1000 equal bytes", std::string(1000, '\xff')},
        {"3 MB", Sample(3 << 20)},
    };
}

TEST_F(Sharing, EachFormatUnpacksToTheCachedFileItself) {
    const std::vector<RoundTrip> trips = RoundTrips();
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < trips.size(); ++i)
        files.emplace_back("Map" + std::to_string(i) + ".unr", trips[i].bytes);
    files.emplace_back("Empty.unr", "");
    MakeGame(files);
    const test::FolderSnapshot cacheBefore(cache_);

    for (const std::string format : {"uz2", "uz"}) {
        SCOPED_TRACE(format);
        const test::CliOutcome packed = Export(format);
        // A .uz larger than its original would crash older clients: the empty file and the one
        // of a single byte cannot be packed smaller.
        const bool uz = format == "uz";
        EXPECT_EQ(packed.status, uz ? 1 : 0) << packed.out << packed.err;
        std::vector<std::string> packedFiles;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& name = files[i].first;
            const bool tooSmall = uz && files[i].second.size() <= 1;
            const std::string line =
                tooSmall ? "failed " + name +
                               ": its .uz would be larger than the file itself, which older game "
                               "clients cannot read"
                         : "packed " + name + " -> " + Out() + "/" + name + "." + format;
            EXPECT_NE(packed.out.find(line + "\n"), std::string::npos) << line << "\n"
                                                                       << packed.out;
            if (!tooSmall)
                packedFiles.push_back(Out() + "/" + name + "." + format);
        }
        const std::string back = temp_ / ("back-" + format);
        const test::CliOutcome unpacked = Unpack(packedFiles, back);
        EXPECT_EQ(unpacked.status, 0) << unpacked.out << unpacked.err;
        for (size_t i = 0; i < trips.size(); ++i) {
            SCOPED_TRACE(trips[i].label);
            if (uz && trips[i].bytes.size() <= 1)
                continue;
            EXPECT_EQ(test::ReadFile(back + "/" + files[i].first), trips[i].bytes);
        }
        std::filesystem::remove_all(Out());
    }
    test::ExpectUnchanged(cacheBefore, cache_);
}

// Both tags, and originals of 0 and 1 bytes, which only a .uz that is allowed to be larger than
// its original can hold (written here with the codec library itself).
TEST_F(Sharing, UnpackReadsBothTagsAndTheSmallestOriginals) {
    for (const int32_t tag : {formats::kUzTagClassic, formats::kUzTagVariant}) {
        for (const std::string& original : {std::string(), std::string("x"), Sample(70000)}) {
            SCOPED_TRACE(std::to_string(tag) + ", " + std::to_string(original.size()) + " bytes");
            formats::MemoryByteReader reader(
                {reinterpret_cast<const uint8_t*>(original.data()), original.size()});
            formats::MemoryByteWriter uz;
            formats::MemorySpillStore spill;
            ASSERT_TRUE(
                formats::EncodeUz(reader, uz, spill,
                                  {.name = "Stored.u", .tag = tag, .refuseLargerThanInput = false})
                    .ok());
            const std::string file = temp_ / "Any-name.uz";
            test::WriteFile(file, Text(uz.bytes()));
            const std::string back = temp_ / "back";

            const test::CliOutcome result = Unpack({file}, back, "always");

            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out, Lines({"unpacked " + file + " -> " + back + "/Stored.u"}));
            EXPECT_EQ(test::ReadFile(back + "/Stored.u"), original);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile files

void PutI32(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

struct Damage {
    const char* label;
    const char* extension;
    std::function<void(std::string&)> change;
    const char* reason;  // what the report line's reason holds
};

TEST_F(Sharing, ADamagedFileFailsWithItsReasonAndLeavesNothing) {
    MakeGame({{"DM-Deck.unr", Sample(70000)}});
    ASSERT_EQ(Export("uz2").status, 0);
    ASSERT_EQ(Export("uz").status, 0);
    const std::string uz2 = test::ReadFile(Out() + "/DM-Deck.unr.uz2");
    const std::string uz = test::ReadFile(Out() + "/DM-Deck.unr.uz");

    const std::vector<Damage> damages = {
        {"cut short", ".uz2", [](std::string& b) { b.resize(b.size() - 10); }, "damaged: "},
        {"a byte after the last chunk", ".uz2", [](std::string& b) { b += '\0'; }, "damaged: "},
        {"packed size out of range", ".uz2", [](std::string& b) { PutI32(b, 0, 33097); },
         "damaged: "},
        {"original size out of range", ".uz2", [](std::string& b) { PutI32(b, 4, 32769); },
         "damaged: "},
        {"a stated size the chunk does not give", ".uz2",
         [](std::string& b) { PutI32(b, 4, 1000); }, "damaged: "},
        {"a zlib error", ".uz2", [](std::string& b) { b[20] = static_cast<char>(b[20] ^ 0x55); },
         "damaged: "},
        {"an unknown tag", ".uz", [](std::string& b) { PutI32(b, 0, 4321); }, "damaged: "},
        {"cut short", ".uz", [](std::string& b) { b.resize(b.size() / 2); }, "damaged: "},
        {"a byte after the codes", ".uz", [](std::string& b) { b += 'x'; }, "damaged: "},
        // The stored name "DM-Deck.unr" starts at byte 5, after the tag and its length.
        {"a stored name with /", ".uz", [](std::string& b) { b[7] = '/'; },
         "the name it holds is not a plain file name: DM/Deck.unr"},
        {"a stored name that climbs", ".uz", [](std::string& b) { b.replace(5, 3, "../"); },
         "the name it holds is not a plain file name: ../Deck.unr"},
    };
    for (size_t i = 0; i < damages.size(); ++i) {
        const Damage& damage = damages[i];
        SCOPED_TRACE(std::string(damage.label) + " " + damage.extension);
        std::string bytes = std::string(damage.extension) == ".uz2" ? uz2 : uz;
        damage.change(bytes);
        const std::string here = temp_ / ("case" + std::to_string(i) + "/");
        const std::string file = here + "DM-Deck.unr" + damage.extension;
        test::WriteFile(file, bytes);
        const std::string back = here + "back";
        test::MakeFolders(back);

        const test::CliOutcome result = Unpack({file}, back);

        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_EQ(result.out.rfind("failed " + file + ": " + damage.reason, 0), 0u) << result.out;
        EXPECT_EQ(test::ListFolder(back), "");
        EXPECT_EQ(test::ListFolder(here), "DM-Deck.unr" + std::string(damage.extension) + " back");
    }
}

TEST_F(Sharing, UnpackTakesOnlyRedirectFilesAndGoesOnAfterAFailure) {
    const std::string good = temp_ / "Good.u.uz2";
    test::WriteFile(good, "");  // an empty .uz2 holds an empty file
    const std::string other = temp_ / "notes.txt";
    test::WriteFile(other, "text");
    const std::string back = temp_ / "back";

    const std::string nameless = temp_ / ".uz2";
    test::WriteFile(nameless, "");

    const test::CliOutcome result = Unpack({other, temp_ / "missing.uz", nameless, good}, back);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.out,
        Lines({"failed " + other + ": not a .uz2 or .uz file",
               "failed " + temp_ / "missing.uz" + ": cannot read it: no such file or directory",
               "failed " + nameless + ": its name less .uz2 is not a plain file name",
               "unpacked " + good + " -> " + back + "/Good.u"}));
    EXPECT_EQ(test::ListFolder(back), "Good.u");
}

// ---------------------------------------------------------------------------------------------
// Whole or absent, and the question before replacing

TEST_F(Sharing, AnExistingFileIsReplacedOnlyWhenAskedTo) {
    MakeGame({{"DM-Deck.unr", Sample(5000)}});
    for (const std::string format : {"uz2", "uz"}) {
        for (const std::string overwrite : {"never", "always"}) {
            SCOPED_TRACE(format + " " + overwrite);
            std::filesystem::remove_all(Out());
            const std::string packed = Out() + "/DM-Deck.unr." + format;
            test::WriteFile(packed, "old");

            const test::CliOutcome result = Export(format, {"--all", "--overwrite", overwrite});

            EXPECT_EQ(result.status, 0) << result.out << result.err;
            if (overwrite == "never") {
                EXPECT_EQ(result.out, Lines({"kept DM-Deck.unr"}));
                EXPECT_EQ(test::ReadFile(packed), "old");
            } else {
                EXPECT_EQ(result.out, Lines({"packed DM-Deck.unr -> " + packed}));
                const std::string back = temp_ / "back";
                EXPECT_EQ(Unpack({packed}, back, "always").status, 0);
                EXPECT_EQ(test::ReadFile(back + "/DM-Deck.unr"), Sample(5000));
            }
            EXPECT_EQ(test::ListFolder(Out()), "DM-Deck.unr." + format);
        }
    }
}

// A packed or unpacked file whose name stands in the folder in another letter case is that
// file, as for a copy: the one asked about and replaced, never joined by a second beside it;
// and so is one this very run wrote under another letter case.
TEST_F(Sharing, AFileOfTheSameNameInAnotherLetterCaseIsTheOneAskedAboutAndReplaced) {
    MakeGame({{"DM-Deck.unr", Sample(5000)}, {"dm-deck.UNR", Sample(6000, 2)}});
    ASSERT_EQ(Export("uz2").status, 0);
    const std::string packed = Out() + "/DM-Deck.unr.uz2";
    struct Row {
        std::vector<std::string> args;
        std::string folder;
        std::string existing;  // stands in the folder before the run
        std::vector<std::string> kept;
        std::vector<std::string> replaced;  // each line's start, followed by the existing file
    };
    const std::string redirect = temp_ / "redirect";
    const std::string back = temp_ / "back";
    const std::vector<Row> rows = {
        {{"export", "--damaged", redirect, "--as", "uz2", "--game", Game(), "--all"},
         redirect,
         "dm-DECK.UNR.UZ2",
         {"kept DM-Deck.unr", "kept dm-deck.UNR"},
         {"packed DM-Deck.unr -> ", "packed dm-deck.UNR -> "}},
        {{"export", "--damaged", redirect, "--as", "uz", "--game", Game(), "--all"},
         redirect,
         "dm-DECK.UNR.UZ",
         {"kept DM-Deck.unr", "kept dm-deck.UNR"},
         {"packed DM-Deck.unr -> ", "packed dm-deck.UNR -> "}},
        {{"unpack", packed, packed, "--to", back},
         back,
         "dm-DECK.UNR",
         {"kept " + packed, "kept " + packed},
         {"unpacked " + packed + " -> ", "unpacked " + packed + " -> "}},
    };
    for (const Row& row : rows) {
        for (const std::string overwrite : {"never", "always"}) {
            SCOPED_TRACE(row.existing + " " + overwrite);
            std::filesystem::remove_all(row.folder);
            const std::string existing = row.folder + "/" + row.existing;
            test::WriteFile(existing, "old");
            std::vector<std::string> args = row.args;
            args.insert(args.end(), {"--overwrite", overwrite});

            const test::CliOutcome result = Cli(args);

            EXPECT_EQ(result.status, 0) << result.out << result.err;
            const bool replace = overwrite == "always";
            std::vector<std::string> lines = replace ? row.replaced : row.kept;
            if (replace) {
                for (std::string& line : lines)
                    line += existing;
            }
            EXPECT_EQ(result.out, Lines(lines));
            EXPECT_EQ(test::ReadFile(existing) == "old", !replace);
            EXPECT_EQ(test::ListFolder(row.folder), row.existing);
        }
    }
}

// The question goes to the terminal, the name in it escaped, and each answer is followed.
TEST_F(Sharing, UnpackAsksOnTheTerminalBeforeReplacing) {
    const std::string packed = temp_ / "Odd\u202eName.u.uz2";
    test::WriteFile(packed, "");
    const std::string back = temp_ / "back";
    for (const std::string answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        test::WriteFile(back + "/Odd\u202eName.u", "old");
        test::ProgramRun run;
        run.args = {"unpack", packed, "--to", back};

        const test::CliOutcome result = test::RunOnTerminal(VARNHOLD_CLI, run, {answer + "\n"});

        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_NE(result.out.find("File Odd\\u202eName.u already exists, replace it? It is in " +
                                  back + "/. [y]es, [n]o, [a]ll, [s]kip all, [q]uit: "),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(test::ReadFile(back + "/Odd\u202eName.u"), answer == "y" ? "" : "old");
    }
}

// A file written to after it was opened is neither version: packed or unpacked, it fails as a
// copy does and the file in the way stays. It changes here while the question before replacing
// waits for its answer, between the opening and the reading.
TEST_F(Sharing, AFileThatChangesWhileItIsReadFailsAndLeavesTheOldOne) {
    MakeGame({{"DM-Deck.unr", Sample(5000)}});
    const std::string packed = Out() + "/DM-Deck.unr.uz2";
    const std::string back = temp_ / "back";
    struct Row {
        std::vector<std::string> args;
        std::string changing;  // the file read
        std::string folder;    // where the old file stands
        std::string name;
        std::string line;
        std::string listed;  // the old file's folder afterwards
    };
    const std::vector<Row> rows = {
        {{"export", "--damaged", Out(), "--as", "uz2", "--game", Game(), "--all"},
         Stored(0),
         Out(),
         "DM-Deck.unr.uz2",
         "failed DM-Deck.unr: the stored file changed while it was copied",
         "DM-Deck.unr.uz2"},
        {{"export", "--damaged", Out(), "--as", "uz", "--game", Game(), "--all"},
         Stored(0),
         Out(),
         "DM-Deck.unr.uz",
         "failed DM-Deck.unr: the stored file changed while it was copied",
         "DM-Deck.unr.uz DM-Deck.unr.uz2"},
        {{"unpack", packed, "--to", back},
         packed,
         back,
         "DM-Deck.unr",
         "failed " + packed + ": cannot read it: the file changed while it was read",
         "DM-Deck.unr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.name);
        std::filesystem::remove_all(Out());
        ASSERT_EQ(Export("uz2").status, 0);
        const std::string old = row.folder + "/" + row.name;
        test::WriteFile(old, "old");
        const long long time = 1262347384;
        test::SetModificationTime(row.changing, time);
        test::ProgramRun run;
        run.args = row.args;
        // Saved again in place with the same bytes, as a program writing it would.
        const auto rewrite = [&](size_t) {
            test::WriteFile(row.changing, test::ReadFile(row.changing));
            test::SetModificationTime(row.changing, time + 2);
        };

        const test::CliOutcome result =
            test::RunOnTerminal(VARNHOLD_CLI, run, {"y\n"}, std::nullopt, rewrite);

        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.out.find("\n" + row.line + "\n"), std::string::npos) << result.out;
        EXPECT_TRUE(test::ReadFile(old) == "old") << "the old file was replaced";
        EXPECT_EQ(test::ListFolder(row.folder), row.listed);
    }
}

TEST_F(Sharing, AFileSizeLimitFailsTheFileAndLeavesTheOldOneWhole) {
    MakeGame({{"Big.unr", Sample(1 << 20)}, {"Small.unr", "small"}});
    test::MakeFolders(Out());
    test::WriteFile(Out() + "/Big.unr.uz2", "old big");

    const test::CliOutcome result = Cli({"export", "--damaged", Out(), "--as", "uz2", "--game",
                                         Game(), "--all", "--overwrite", "always"},
                                        64 * 1024);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Lines({"failed Big.unr: the file is too large for the destination",
                                 "packed Small.unr -> " + Out() + "/Small.unr.uz2"}));
    EXPECT_EQ(test::ListFolder(Out()), "Big.unr.uz2 Small.unr.uz2");
    EXPECT_EQ(test::ReadFile(Out() + "/Big.unr.uz2"), "old big");
}

#ifndef _WIN32  // permission bits: Linux's
// A refusal says whose it is: the folder's that cannot be written into or listed, named.
TEST_F(Sharing, ARefusalNamesTheFolderRefused) {
    {
        const test::ScopedFilePermissions permissions;
        if (!permissions.Unenforced().empty())
            GTEST_SKIP() << permissions.Unenforced();
    }
    MakeGame({{"DM-Deck.unr", Sample(5000)}});
    ASSERT_EQ(Export("uz2").status, 0);
    const std::string packed = Out() + "/DM-Deck.unr.uz2";
    const std::string refused = temp_ / "Refused";
    const std::string archive = refused + "/share.zip";
    struct Row {
        mode_t mode;  // of the folder written into
        std::vector<std::string> args;
        std::string line;
    };
    const std::string cannotWrite = "cannot write into Refused: permission denied";
    const std::string cannotList = "cannot list the folder Refused: permission denied";
    const std::vector<Row> rows = {
        {0555,
         {"export", "--damaged", refused, "--as", "uz2", "--game", Game(), "--all"},
         "failed DM-Deck.unr: " + cannotWrite},
        {0555,
         {"export", "--damaged", refused, "--as", "uz", "--game", Game(), "--all"},
         "failed DM-Deck.unr: " + cannotWrite},
        {0555,
         {"export", "--damaged", archive, "--as", "zip", "--game", Game(), "--all"},
         "failed " + archive + ": " + cannotWrite},
        {0555, {"unpack", packed, "--to", refused}, "failed " + packed + ": " + cannotWrite},
        {0333,
         {"export", "--damaged", refused, "--as", "uz2", "--game", Game(), "--all"},
         "failed DM-Deck.unr: " + cannotList},
        {0333, {"unpack", packed, "--to", refused}, "failed " + packed + ": " + cannotList},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        test::MakeFolders(refused);
        ASSERT_EQ(::chmod(refused.c_str(), row.mode), 0);
        test::ProgramRun run;
        run.args = row.args;
        run.obeyFilePermissions = true;

        const test::CliOutcome result = test::RunProgram(VARNHOLD_CLI, run);

        ASSERT_EQ(::chmod(refused.c_str(), 0755), 0);
        if (result.status == 125)
            GTEST_SKIP() << "varnhold-cli cannot be held to file permissions here";
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, Lines({row.line})) << result.err;
        EXPECT_EQ(test::ListFolder(refused), "");
    }
}
#endif

TEST_F(Sharing, NothingIsWrittenIntoTheCacheFolder) {
    MakeGame({{"DM-Deck.unr", "map"}});
    const test::FolderSnapshot cacheBefore(cache_);
    for (const std::string format : {"zip", "uz2", "uz", "redirect"}) {
        SCOPED_TRACE(format);
        const std::string target = format == "zip" ? cache_ + "share.zip" : cache_ + "redirect";

        const test::CliOutcome result =
            Cli({"export", "--damaged", target, "--as", format, "--game", Game(), "--all"});

        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("is inside the game's cache folder"), std::string::npos)
            << result.err;
        test::ExpectUnchanged(cacheBefore, cache_);
    }
}

// The cache of every game found is kept out of, whichever game a command works on: unpack's
// folder, export's TARGET in each form, and a content folder that leads there, reached
// directly, through "..", through a link, or where a game's ini puts its cache (CachePath).
TEST_F(Sharing, NothingIsWrittenIntoTheCacheOfAnyGameFound) {
    MakeGame({{"DM-Deck.unr", "map"}});
    const std::string drive = temp_ / "drive";
    const std::string utCache =
        test::MakeGameFolder(drive + "/Games/UT", {{"U1", "DM-Found.unr", "found"}});
    const std::string ut2004 = drive + "/UT2004/";
    test::MakeGameFolder(ut2004, {});
    test::WriteGameIni(ut2004 + "System", "UT2004.ini", {"CachePath=../MyCache"});
    std::filesystem::rename(ut2004 + "Cache", ut2004 + "MyCache");
    const std::string prefix = temp_ / "prefix";
    test::MakeWinePrefix(prefix, drive, R"("Folder"="C:\\Games\\UT")");
    test::AddInstalledApp(prefix, "UT2004", R"("Folder"="C:\\UT2004")");
    const std::string link = temp_ / "link-to-cache";
    std::filesystem::create_directory_symlink(utCache, link);

    // A .uz whose stored name is the index's, as a server could send it.
    formats::MemoryByteReader original({reinterpret_cast<const uint8_t*>("[Cache]\r\n"), 9});
    formats::MemoryByteWriter uz;
    formats::MemorySpillStore spill;
    ASSERT_TRUE(formats::EncodeUz(original, uz, spill,
                                  {.name = "cache.ini", .refuseLargerThanInput = false})
                    .ok());
    const std::string hostile = temp_ / "Hostile.uz";
    test::WriteFile(hostile, Text(uz.bytes()));

    const std::string myCache = ut2004 + "MyCache";
    const std::string climbing = drive + "/Games/UT/Maps/../Cache";
    const std::string refused = " is inside the game's cache folder";
    const std::vector<std::vector<std::string>> targets = {
        {"unpack", hostile, "--to", utCache},
        {"unpack", hostile, "--to", climbing},
        {"unpack", hostile, "--to", link},
        {"unpack", hostile, "--to", myCache},
        {"unpack", hostile, "--to", utCache + "new"},
        {"export", myCache, "--as", "uz2"},
        {"export", link + "/new", "--as", "uz"},
        {"export", climbing + "/share.zip", "--as", "zip"},
        {"export", myCache},
    };
    const test::FolderSnapshot utBefore(utCache);
    const test::FolderSnapshot ut2004Before(myCache);
    for (const std::vector<std::string>& target : targets) {
        SCOPED_TRACE(target[0] + " " + target[target[0] == "unpack" ? 3 : 1]);
        test::ProgramRun run;
        run.args = target;
        if (target[0] == "export")
            run.args.insert(run.args.end(), {"--game", Game(), "--all"});
        run.args.insert(run.args.end(), {"--overwrite", "always"});
        run.winePrefix = prefix;

        const test::CliOutcome result = test::RunProgram(VARNHOLD_CLI, run);

        EXPECT_EQ(result.status, 2) << result.out;
        const std::string& named = target[target[0] == "unpack" ? 3 : 1];
        EXPECT_EQ(result.err, "varnhold-cli: " + named + refused + "\n");
        EXPECT_EQ(result.out, "");
        test::ExpectUnchanged(utBefore, utCache);
        test::ExpectUnchanged(ut2004Before, myCache);
    }

    // A content folder that leads into another game's cache takes nothing.
    std::filesystem::remove_all(Game() + "/Maps");
    std::filesystem::create_directory_symlink(myCache, Game() + "/Maps");
    test::ProgramRun install;
    install.args = {"install", "--damaged", "--game", Game(), "--all"};
    install.winePrefix = prefix;

    const test::CliOutcome result = test::RunProgram(VARNHOLD_CLI, install);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              Lines({"failed DM-Deck.unr: the destination is inside the cache folder"}));
    test::ExpectUnchanged(ut2004Before, myCache);
}

// ---------------------------------------------------------------------------------------------
// Each game's redirect format

// --as takes the rows of the export formats' table in its order, and the help tells each in
// the row's own words; anything else is a usage error.
TEST_F(Sharing, AsTakesTheExportFormatsOfTheTable) {
    const test::CliOutcome help = Cli({"export", "--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    std::string choices;
    std::string text;  // the help's words, each once separated by a space
    for (const char c : help.out) {
        if (c != ' ' && c != '\n')
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    for (const formats::ExportFormat& format : formats::ExportFormats()) {
        choices += (choices.empty() ? "" : ",") + std::string(format.name);
        EXPECT_NE(text.find(std::string(format.name) + " (" + std::string(format.help) + ")"),
                  std::string::npos)
            << format.name << " in " << help.out;
    }
    EXPECT_NE(text.find("--as FORMAT:{" + choices + "} Pack instead of copying: "),
              std::string::npos)
        << help.out;

    MakeGame({{"DM-Deck.unr", Sample(100)}});
    const test::CliOutcome unknown = Export("gz");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(Sharing, RedirectPacksEachGameInItsOwnFormat) {
    struct Case {
        const char* ini;
        const char* map;
        const char* extension;
    };
    for (const Case& c :
         {Case{"", "DM-Deck.unr", ".uz"}, Case{"UT2004.ini", "DM-Rankin.ut2", ".uz2"},
          Case{"DeusEx.ini", "Maze.dx", ".uz"}, Case{"KillingFloor.ini", "KF-Farm.rom", ".uz2"}}) {
        SCOPED_TRACE(c.map);
        base_ = temp_ / (std::string(c.map) + "/");
        MakeGame({{c.map, Sample(9000)}}, c.ini);

        const test::CliOutcome result = Export("redirect");

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        const std::string packed = Out() + "/" + c.map + c.extension;
        EXPECT_EQ(result.out, Lines({"packed " + std::string(c.map) + " -> " + packed}));
    }
}

// ---------------------------------------------------------------------------------------------
// The zip archive

// Python's zipfile (the build machine's) reads the archive back: each name, its UTF-8 flag, its
// local date and time, and whether every member's CRC holds.
std::string ReadZip(const std::string& archive, const std::string& extractTo) {
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print('bad:', z.testzip())\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.flag_bits & 0x800 != 0, '%04d-%02d-%02d %02d:%02d:%02d' % "
        "i.date_time, i.file_size)\n"
        "z.extractall(sys.argv[2])\n";
    const test::CliOutcome read = test::RunProgram(
        "/usr/bin/python3", {"-c", script, archive, extractTo}, "/nonexistent/varnhold-prefix");
    EXPECT_EQ(read.status, 0) << read.err;
    return read.out;
}

// The local time the zip's own fields hold for a time in seconds since 1970.
std::string LocalTime(time_t seconds) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&seconds));
    return text;
}

TEST_F(Sharing, AZipHoldsTheContentFoldersExportMakesWithNamesAndTimes) {
    MakeGame({{"DM-Deck16][.unr", Sample(200000)},
              {"Café.umx", "music"},
              {"Botpack.u", "code"},
              {"readme.txt", "text"}});
    const long long time = 1262347384;  // 2010-01-01, an even second as the zip's fields keep
    test::SetModificationTime(Stored(0), time);
    test::SetModificationTime(Stored(1), time + 86400);
    test::SetModificationTime(Stored(2), time + 2);
    const std::string archive = temp_ / "share.zip";
    const test::FolderSnapshot cacheBefore(cache_);

    const test::CliOutcome result =
        Cli({"export", "--damaged", archive, "--as", "zip", "--game", Game(), "--all"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, Lines({"skipped readme.txt: no content folder takes it",
                                 "packed DM-Deck16][.unr -> maps/DM-Deck16][.unr",
                                 "packed Café.umx -> music/Café.umx",
                                 "packed Botpack.u -> system/Botpack.u", "wrote " + archive}));
    const std::string extracted = temp_ / "unzipped";
    EXPECT_EQ(ReadZip(archive, extracted),
              Lines({"bad: None", "maps/DM-Deck16][.unr True " + LocalTime(time) + " 200000",
                     "music/Café.umx True " + LocalTime(time + 86400) + " 5",
                     "system/Botpack.u True " + LocalTime(time + 2) + " 4"}));
    EXPECT_EQ(test::ReadFile(extracted + "/maps/DM-Deck16][.unr"), Sample(200000));
    EXPECT_EQ(test::ReadFile(extracted + "/music/Café.umx"), "music");
    test::ExpectUnchanged(cacheBefore, cache_);
}

// Each member's local date and time, and the time of its "UT" extra field in the central
// directory as the 32 bits stored (none without one), as Python's zipfile reads them.
std::string ReadZipTimes(const std::string& archive) {
    const std::string script =
        "import struct, sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    ut, at = 'none', 0\n"
        "    while at + 4 <= len(i.extra):\n"
        "        tag, size = struct.unpack('<HH', i.extra[at:at + 4])\n"
        "        if tag == 0x5455 and size >= 5 and i.extra[at + 4] & 1:\n"
        "            ut = str(struct.unpack('<I', i.extra[at + 5:at + 9])[0])\n"
        "        at += 4 + size\n"
        "    print(i.filename, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, ut)\n";
    const test::CliOutcome read = test::RunProgram("/usr/bin/python3", {"-c", script, archive},
                                                   "/nonexistent/varnhold-prefix");
    EXPECT_EQ(read.status, 0) << read.err;
    return read.out;
}

// The zip's own date holds 1980 to 2107: a time outside is kept as its first or last moment,
// and the "UT" field holds the exact second wherever its 32 bits can, as zip tools write it
// (past 2038 read unsigned, since the date is then past 2038 too).
TEST_F(Sharing, AZipKeepsTimesBeyondItsDateRangeAtTheirEdgeAndExactInTheExtraField) {
    struct Row {
        const char* map;
        long long time;
        std::string date;  // the zip's own local date and time
        std::string exact;
    };
    const std::vector<Row> rows = {
        {"DM-Before1970.unr", -86400 * 365LL, "1980-01-01 00:00:00",
         std::to_string(uint32_t(int32_t(-86400 * 365)))},
        {"DM-Before1980.unr", 157766400, "1980-01-01 00:00:00", "157766400"},
        {"DM-Past2038.unr", 4107542400, LocalTime(4107542400), "4107542400"},
        {"DM-Past2106.unr", 4417977600, "2107-12-31 23:59:58", "none"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const Row& row : rows)
        files.emplace_back(row.map, "map");
    MakeGame(files);
    std::string expected;
    for (size_t i = 0; i < rows.size(); ++i) {
        test::SetModificationTime(Stored(i), rows[i].time);
        expected +=
            "maps/" + std::string(rows[i].map) + " " + rows[i].date + " " + rows[i].exact + "\n";
    }
    const std::string archive = temp_ / "share.zip";

    const test::CliOutcome result =
        Cli({"export", "--damaged", archive, "--as", "zip", "--game", Game(), "--all"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(ReadZipTimes(archive), expected);
}

TEST_F(Sharing, AnExistingArchiveIsKeptUnlessReplacingIsAsked) {
    MakeGame({{"DM-Deck.unr", "map"}});
    const std::string archive = temp_ / "share.zip";
    for (const std::string overwrite : {"never", "always"}) {
        SCOPED_TRACE(overwrite);
        test::WriteFile(archive, "old");

        const test::CliOutcome result = Cli({"export", "--damaged", archive, "--as", "zip",
                                             "--game", Game(), "--all", "--overwrite", overwrite});

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        if (overwrite == "never") {
            EXPECT_EQ(result.out, Lines({"kept " + archive}));
            EXPECT_EQ(test::ReadFile(archive), "old");
        } else {
            test::TempFolder extracted;
            EXPECT_EQ(ReadZip(archive, extracted.Path()).find("maps/DM-Deck.unr True"), 10u);
        }
        EXPECT_EQ(test::ListFolder(temp_.Path()), "game share.zip");
    }
}

// Cached files of one name (in any letter case) would be one path in the archive: a later one
// takes an earlier one's place only as --overwrite says, as export into a folder would have it,
// and each gets a line saying what became of it.
TEST_F(Sharing, OfFilesOfOneNameTheArchiveHoldsTheOneOverwriteChooses) {
    MakeGame({{"DM-Deck.unr", "first"}, {"dm-deck.UNR", "second"}, {"DM-DECK.unr", "third"}});
    for (const std::string overwrite : {"never", "always"}) {
        SCOPED_TRACE(overwrite);
        const std::string archive = temp_ / (overwrite + ".zip");

        const test::CliOutcome result = Cli({"export", "--damaged", archive, "--as", "zip",
                                             "--game", Game(), "--all", "--overwrite", overwrite});

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        const bool later = overwrite == "always";
        EXPECT_EQ(result.out,
                  later ? Lines({"replaced DM-Deck.unr: dm-deck.UNR takes its place in the archive",
                                 "replaced dm-deck.UNR: DM-DECK.unr takes its place in the archive",
                                 "packed DM-DECK.unr -> maps/DM-DECK.unr", "wrote " + archive})
                        : Lines({"kept dm-deck.UNR", "kept DM-DECK.unr",
                                 "packed DM-Deck.unr -> maps/DM-Deck.unr", "wrote " + archive}));
        test::TempFolder extracted;
        ReadZip(archive, extracted.Path());
        EXPECT_EQ(test::ListFolder(extracted / "maps"), later ? "DM-DECK.unr" : "DM-Deck.unr");
        EXPECT_EQ(test::ReadFile(extracted / (later ? "maps/DM-DECK.unr" : "maps/DM-Deck.unr")),
                  later ? "third" : "first");
    }
}

TEST_F(Sharing, AnArchiveThatCannotBeWrittenWholeIsNotWrittenAtAll) {
    MakeGame({{"Big.unr", Sample(1 << 20)}});
    const std::string archive = temp_ / "share.zip";

    const test::CliOutcome result =
        Cli({"export", "--damaged", archive, "--as", "zip", "--game", Game(), "--all"}, 64 * 1024);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("failed " + archive + ": "), std::string::npos) << result.out;
    EXPECT_EQ(test::ListFolder(temp_.Path()), "game");
}

}  // namespace
}  // namespace varnhold
