// What cached packages need, what the game has installed, what stands at a file's Install
// destination, and which cached files are damaged: on fixture game folders.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/install_state.h"
#include "catalog/package_check.h"
#include "catalog/package_dependencies.h"
#include "catalog/package_files.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// A cached package: the key is its GUID, the bytes a package needing `needs`.
test::CachedFile Cached(const std::string& fileName, std::vector<std::string> needs) {
    // The key is made from the GUID of the very package written, so every file built here starts
    // with a matching key; tests that want a mismatch overwrite key afterwards.
    const test::TestPackage package = test::PackageNeeding(fileName, std::move(needs));
    return {test::KeyOf(package.guid), fileName, test::WritePackage(package).bytes};
}

struct Fixture {
    explicit Fixture(const std::vector<test::CachedFile>& files)
        : game(temp / "game"),
          cache(test::MakeGameFolder(game, files)),
          catalog(ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming())) {}

    const CacheEntry* Entry(std::string_view fileName) const {
        for (const CacheEntry& entry : catalog) {
            if (entry.FileName == fileName)
                return &entry;
        }
        // The failure is non-fatal, so the test carries on and the caller gets nullptr. The match
        // is on the exact file name, with case.
        ADD_FAILURE() << "no cached " << fileName;
        return nullptr;
    }

    // Members are initialised in declaration order, so temp must come before game, which the
    // constructor builds from it. Then game feeds cache, and cache feeds catalog. Moving temp
    // below them would use a folder not yet made.
    test::TempFolder temp;
    std::string game;
    std::string cache;
    CacheCatalog catalog;
};

// Flattens a result into one string so a single comparison checks both which needs were found and
// their order. Each need is written as package:where, plus :file when there is one, then a space.
// For example, a need found nowhere gives "Gone:missing ".
std::string Describe(const PackageNeeds& result) {
    std::string text;
    for (const PackageNeed& need : result.needs) {
        // Any source other than Cached or Installed is printed as missing.
        const char* where = need.found == PackageSource::Cached      ? "cached"
                            : need.found == PackageSource::Installed ? "installed"
                                                                     : "missing";
        text += need.package + ":" + where + (need.file.empty() ? "" : ":" + need.file) + " ";
    }
    for (const UnreadPackage& unread : result.unread)
        text += "unread:" + std::string(unread.entry->FileName) + ":" + unread.problem + " ";
    return text;
}

// Only the last extension is stripped, as the Pack.new case shows. Extensions match without regard
// to case ("a.U", "a.UMX"), and "a.u.bak" is refused because its last extension is what counts.
TEST(PackageFiles, PackageNamesAndExtensions) {
    EXPECT_EQ(PackageNameOf("CTF-Face.unr"), "CTF-Face");
    EXPECT_EQ(PackageNameOf("Pack.new.u"), "Pack.new");
    EXPECT_EQ(PackageNameOf("NoExtension"), "NoExtension");
    for (const char* name : {"a.u", "a.U", "a.utx", "a.uax", "a.UMX", "a.unr", "a.umr"})
        EXPECT_TRUE(HasPackageExtension(name, test::UnrealTournamentRouting())) << name;
    for (const char* name : {"a.int", "a.uxx", "a.txt", "a", "a.ucl", "a.u.bak"})
        EXPECT_FALSE(HasPackageExtension(name, test::UnrealTournamentRouting())) << name;
}

TEST(PackageFiles, InstalledPackagesAreFoundInAnyContentFolderWithoutRegardToCase) {
    test::TempFolder temp;
    const std::string game = temp / "game";
    test::WriteFile(game + "/SYSTEM/Core.u", "c");
    test::WriteFile(game + "/SYSTEM/Core.int", "not a package file");
    test::WriteFile(game + "/textures/Skins.UTX", "s");
    test::WriteFile(game + "/Music/Song.umx", "m");
    test::WriteFile(game + "/Sounds/Shot.uax", "a");
    test::WriteFile(game + "/Maps/DM-Deck.unr", "d");
    // Both.unr in Maps and Both.u in SYSTEM give the same package name; the expected path below is
    // the Maps copy.
    test::WriteFile(game + "/Maps/Both.unr", "map first");
    test::WriteFile(game + "/SYSTEM/Both.u", "system later");
    // Help is not among the routing's content folders, and neither is Cache below, so files there
    // are never found.
    test::WriteFile(game + "/Help/Manual.u", "not a content folder");
    test::WriteFile(game + "/Cache/Cached.u", "the cache is not installed");
    // A folder whose name has a package extension is no package.
    test::MakeFolders(game + "/SYSTEM/Folder.u");

    const InstalledPackages installed(game, test::UnrealTournamentRouting());

    const struct {
        const char* package;
        std::optional<std::string> path;
    } cases[] = {
        {"Core", test::SystemPath(game + "/SYSTEM/Core.u")},
        {"CORE", test::SystemPath(game + "/SYSTEM/Core.u")},
        {"skins", test::SystemPath(game + "/textures/Skins.UTX")},
        {"Song", test::SystemPath(game + "/Music/Song.umx")},
        {"Shot", test::SystemPath(game + "/Sounds/Shot.uax")},
        {"dm-deck", test::SystemPath(game + "/Maps/DM-Deck.unr")},
        {"Both", test::SystemPath(game + "/Maps/Both.unr")},
        {"Manual", std::nullopt},
        {"Cached", std::nullopt},
        {"Folder", std::nullopt},
        {"Core.u", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installed.Find(c.package), c.path) << c.package;
}

TEST(PackageNeedsWalk, FollowsCachedPackagesAndTellsWhereEachIsFound) {
    Fixture f({Cached("CTF-Face.unr", {"Engine", "FaceTex", "FaceMusic", "Gone"}),
               Cached("FaceTex.utx", {"Core", "Engine", "Shared"}),
               Cached("FaceMusic.umx", {"Core"}), Cached("Shared.u", {"Core", "Lost"}),
               Cached("Unrelated.u", {"Nothing"})});
    // Putting Core and Engine in System makes them installed, so they are reported as installed
    // and never read for needs of their own.
    test::WriteFile(f.game + "/System/Core.u", "c");
    test::WriteFile(f.game + "/System/Engine.u", "e");

    const PackageNeeds result =
        FindPackageNeeds(f.catalog, {f.Entry("CTF-Face.unr")},
                         InstalledPackages(f.game, test::UnrealTournamentRouting()),
                         test::UnrealTournamentRouting());

    // The order is breadth-first. First come CTF-Face's needs in their own order (Engine, FaceTex,
    // FaceMusic, Gone). Then come the needs first seen in FaceTex (Core, Shared), since Engine is
    // already listed and FaceMusic adds nothing new. Last is Shared's Lost. Unrelated.u is never
    // reached, and the start package is not listed.
    EXPECT_EQ(Describe(result),
              "Engine:installed:" + test::SystemPath(f.game + "/System/Engine.u") +
                  " FaceTex:cached:FaceTex.utx FaceMusic:cached:FaceMusic.umx "
                  "Gone:missing Core:installed:" +
                  test::SystemPath(f.game + "/System/Core.u") +
                  " Shared:cached:Shared.u Lost:missing ");
}

TEST(PackageNeedsWalk, PackagesNeedingEachOtherAreListedOnceAndTheWalkEnds) {
    Fixture f({Cached("A.unr", {"B"}), Cached("B.u", {"C", "a"}), Cached("C.utx", {"B", "A"})});

    const PackageNeeds result = FindPackageNeeds(
        f.catalog, {f.Entry("A.unr")}, InstalledPackages(f.game, test::UnrealTournamentRouting()),
        test::UnrealTournamentRouting());

    // A needs B, B needs C and "a", and C needs B and A. Each package appears once, and "a" is
    // taken as the start package A without regard to case. That keeps A off the list and lets the
    // walk stop.
    EXPECT_EQ(Describe(result), "B:cached:B.u C:cached:C.utx ");
}

TEST(PackageNeedsWalk, TheGamesOwnCopyComesBeforeTheCachedOneAndIsNotFollowed) {
    Fixture f({Cached("Map.unr", {"Tex"}), Cached("Tex.utx", {"OnlyCachedNeedsThis"})});
    // The same package (its GUID) as the game's own build of it.
    test::WriteFile(f.game + "/Textures/tex.utx",
                    test::WritePackage(test::PackageNeeding("Tex.utx", {"Core"})).bytes);

    const PackageNeeds result = FindPackageNeeds(
        f.catalog, {f.Entry("Map.unr")}, InstalledPackages(f.game, test::UnrealTournamentRouting()),
        test::UnrealTournamentRouting());

    // Neither OnlyCachedNeedsThis, needed by the cached copy, nor Core, needed by the installed
    // one, appears. So the cached copy is passed over and the installed copy is not walked.
    EXPECT_EQ(Describe(result),
              "Tex:installed:" + test::SystemPath(f.game + "/Textures/tex.utx") + " ");
}

// What stands at a cached package's Install destination is the game's own copy only when it is
// that very package: another version or a damaged file is not, and the cached copy is the one
// found (and followed). An installed package that is not cached is read, so a damaged one says
// what is wrong with it.
TEST(PackageNeedsWalk, OnlyTheSamePackageAtItsDestinationIsTheGamesOwn) {
    // Each need tests one case: Other has a different GUID at its destination, Broken an empty
    // file there, and Elsewhere a file only in Maps. Stock is installed and readable, and Junk is
    // installed but unreadable.
    Fixture f({Cached("Map.unr", {"Other", "Broken", "Elsewhere", "Stock", "Junk"}),
               Cached("Other.utx", {"Deeper"}), Cached("Broken.utx", {}),
               Cached("Elsewhere.utx", {})});
    test::WriteFile(f.game + "/Textures/Other.utx",
                    test::WritePackage(test::PackageNeeding("Other v2", {})).bytes);
    // An empty file cannot be read as a package, so the destination counts as Damaged.
    test::WriteFile(f.game + "/Textures/Broken.utx", "");
    test::WriteFile(f.game + "/Maps/Elsewhere.unr", "not its destination");
    test::WriteFile(f.game + "/System/Stock.u",
                    test::WritePackage(test::PackageNeeding("Stock.u", {})).bytes);
    test::WriteFile(f.game + "/System/Junk.u", "not a package");

    const PackageNeeds result = FindPackageNeeds(
        f.catalog, {f.Entry("Map.unr")}, InstalledPackages(f.game, test::UnrealTournamentRouting()),
        test::UnrealTournamentRouting());

    EXPECT_EQ(Describe(result),
              "Other:cached:Other.utx Broken:cached:Broken.utx "
              "Elsewhere:cached:Elsewhere.utx Stock:installed:" +
                  test::SystemPath(f.game + "/System/Stock.u") + " Junk:installed:" +
                  test::SystemPath(f.game + "/System/Junk.u") + " Deeper:missing ");
    // The state describes what stands at a cached need's destination. Needs that are not cached
    // (Stock, Junk, Deeper) get No. Only Junk carries a problem, from reading the installed file.
    const std::vector<std::pair<InstallState, std::string>> expected = {
        {InstallState::Other, ""}, {InstallState::Damaged, ""},         {InstallState::No, ""},
        {InstallState::No, ""},    {InstallState::No, "not a package"}, {InstallState::No, ""}};
    // Asserting the size first keeps the indexed loop below inside both vectors.
    ASSERT_EQ(result.needs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.needs[i].installed, expected[i].first) << result.needs[i].package;
        EXPECT_EQ(result.needs[i].problem, expected[i].second) << result.needs[i].package;
    }
}

TEST(PackageNeedsWalk, UnreadablePackagesAreReported) {
    test::CachedFile damaged = Cached("Tex.utx", {"Core"});
    // Cutting three bytes leaves 99 of what was a 102-byte package. The reader stops in the import
    // table, and the expected message carries both numbers.
    damaged.bytes.resize(damaged.bytes.size() - 3);
    Fixture f(
        {Cached("Map.unr", {"Tex", "Readme"}), damaged, {"AAAA", "Readme.txt", "not a package"}});

    const PackageNeeds result = FindPackageNeeds(
        f.catalog, {f.Entry("Map.unr")}, InstalledPackages(f.game, test::UnrealTournamentRouting()),
        test::UnrealTournamentRouting());

    // A cached file without a package extension is no package of that name.
    EXPECT_EQ(Describe(result),
              "Tex:cached:Tex.utx Readme:missing "
              "unread:Tex.utx:cut short after 99 of at least 102 bytes, in the import table ");
}

TEST(CachedPackageCheck, ReportsEachKindOfProblem) {
    test::CachedFile sound = Cached("Sound.u", {"Core"});
    test::CachedFile lowerKey = Cached("Lower.u", {});
    // A lower-cased key still reports no problem below, so keys are compared with GUIDs without
    // regard to case.
    for (char& c : lowerKey.key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    test::CachedFile wrongKey = Cached("Wrong.u", {});
    wrongKey.key = test::KeyOf(test::GuidFor("another package"));
    test::CachedFile cut = Cached("Cut.u", {"Core"});
    // Twenty bytes fall short of the 24 the header needs, so the problem names the header.
    cut.bytes.resize(20);
    test::TestPackage old = test::PackageNeeding("Old.u", {"Core"});
    // Version 62 is given explicitly, and such a package still reads without a problem.
    old.version = 62;
    const test::CachedFile oldForm{test::KeyOf(old.guid), "Old.u", test::WritePackage(old).bytes};
    Fixture f({sound, lowerKey, wrongKey, cut, oldForm, {"K", "Readme.txt", "hello"}});

    // The message names the GUID read from the file, which for a package written by PackageNeeding
    // is GuidFor of its file name, and not the key it was stored under.
    const std::string wrongGuid = test::KeyOf(test::GuidFor("Wrong.u"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sound.u", ""},
        {"Lower.u", ""},
        {"Wrong.u", "its GUID " + wrongGuid + " is not its key"},
        {"Cut.u", "cut short after 20 of at least 24 bytes, in the header"},
        {"Old.u", ""},
        {"Readme.txt", "not a package"}};
    // The catalog keeps the order the files were given to the fixture, so entries can be checked
    // by index.
    ASSERT_EQ(f.catalog.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(f.catalog[i].FileName, expected[i].first);
        EXPECT_EQ(CachedPackageProblem(f.catalog[i]), expected[i].second) << expected[i].first;
    }
}

TEST(InstallStateOfCachedFile, ComparesGuidsOfPackagesAndBytesOfOtherFiles) {
    const test::CachedFile map = Cached("DM-Deck.unr", {"Core"});
    const test::CachedFile tex = Cached("Skins.utx", {});
    const test::CachedFile song = Cached("Song.umx", {});
    const test::CachedFile sounds = Cached("Shot.uax", {});
    const test::CachedFile plain{"K5", "Plain.u", "not a package"};
    const test::CachedFile plainOther{"K6", "Other.u", "not a package either"};
    const test::CachedFile readme{"K7", "readme.txt", "r"};
    const test::CachedFile gone = Cached("Gone.u", {});
    Fixture f({map, tex, song, sounds, plain, plainOther, readme, gone});
    // Same GUID, other bytes (another build of the same version): same.
    test::TestPackage rebuilt = test::PackageNeeding("DM-Deck.unr", {"Core", "Engine"});
    // The lower-case name and upper-case extension still land on DM-Deck.unr's destination.
    test::WriteFile(f.game + "/Maps/dm-deck.UNR", test::WritePackage(rebuilt).bytes);
    // Another version of the package: other.
    test::WriteFile(f.game + "/Textures/Skins.utx",
                    test::WritePackage(test::PackageNeeding("Skins v2", {})).bytes);
    // Not a package where one should be: damaged.
    test::WriteFile(f.game + "/Music/Song.umx", "garbage");
    // A folder in the way: damaged.
    test::MakeFolders(f.game + "/Sounds/Shot.uax");
    // Files that are not packages are compared byte by byte. Plain.u's equal bytes give Same, and
    // Other.u's longer text gives Other.
    test::WriteFile(f.game + "/System/Plain.u", "not a package");
    test::WriteFile(f.game + "/System/Other.u", "not a package, other bytes");
    test::WriteFile(f.game + "/System/readme.txt", "r");  // no content folder takes it

    InstallDestinations destinations(f.game, test::UnrealTournamentRouting());
    const std::vector<std::pair<std::string, InstallState>> expected = {
        {"DM-Deck.unr", InstallState::Same}, {"Skins.utx", InstallState::Other},
        {"Song.umx", InstallState::Damaged}, {"Shot.uax", InstallState::Damaged},
        {"Plain.u", InstallState::Same},     {"Other.u", InstallState::Other},
        {"readme.txt", InstallState::No},    {"Gone.u", InstallState::No}};
    ASSERT_EQ(f.catalog.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CacheEntry& entry = f.catalog[i];
        EXPECT_EQ(InstallStateOf(entry.FileName, std::string(entry.StoredPath), destinations),
                  expected[i].second)
            << entry.FileName;
    }
    EXPECT_EQ(InstallStateText(InstallState::Same), "same");
    EXPECT_EQ(InstallStateText(InstallState::Other), "other");
    EXPECT_EQ(InstallStateText(InstallState::Damaged), "damaged");
    EXPECT_EQ(InstallStateText(InstallState::No), "no");
}

// With no content folders there is nowhere to install to, so even a file of the same name beside
// them is No.
TEST(InstallStateOfCachedFile, NoContentFoldersMeansNothingIsInstalled) {
    test::TempFolder temp;
    const std::string cache =
        test::MakeGameFolder(temp / "game", {Cached("A.u", {})}, /*withContentFolders=*/false);
    const CacheCatalog catalog =
        ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming());
    test::WriteFile(temp / "game/A.u", "beside the folders, not in one");
    InstallDestinations destinations(temp / "game", test::UnrealTournamentRouting());
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(InstallStateOf("A.u", std::string(catalog[0].StoredPath), destinations),
              InstallState::No);
}

TEST(SameFileBytesTest, ComparesSizeAndEveryByte) {
    test::TempFolder temp;
    const std::string big(600'000, 'x');
    std::string bigChanged = big;
    // Only the very last byte differs, so a false result needs the comparison to reach the end.
    // File d is one byte longer, which differs in size alone.
    bigChanged[599'999] = 'y';
    test::WriteFile(temp / "a", big);
    test::WriteFile(temp / "b", big);
    test::WriteFile(temp / "c", bigChanged);
    test::WriteFile(temp / "d", big + "z");
    EXPECT_TRUE(SameFileBytes(temp / "a", temp / "b"));
    EXPECT_FALSE(SameFileBytes(temp / "a", temp / "c"));
    EXPECT_FALSE(SameFileBytes(temp / "a", temp / "d"));
    EXPECT_FALSE(SameFileBytes(temp / "a", temp / "missing"));
#ifndef _WIN32  // a named pipe in a folder: Linux's
    // Opening a FIFO for reading blocks under POSIX until a writer appears. Expecting false here,
    // even for the same path twice, needs the check to give up on something that is not a plain
    // file.
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(SameFileBytes(temp / "fifo", temp / "fifo"));
#endif
}

}  // namespace
}  // namespace varnhold
