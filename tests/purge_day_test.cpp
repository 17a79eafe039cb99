// The game's cache purge foreseen: the setting as the game reads it, the day each cached file
// goes, and what each cached file is.
#include "game/purge_day.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <ctime>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/cached_file_state.h"
#include "game/game_install.h"
#include "platform/time/calendar_day.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// TZ set for the life of the object, and taken up by the C library at once and again after.
// Linux names a zone; Windows' C runtime takes a name of three letters and the hours west of UTC.
class ScopedTimeZone {
public:
    ScopedTimeZone(const char* linuxZone, const char* windowsZone)
#ifdef _WIN32
        : zone_(std::make_unique<test::ScopedEnvironment>("TZ", windowsZone)) {
        (void)linuxZone;
        ::_tzset();
    }
#else
        : zone_(std::make_unique<test::ScopedEnvironment>("TZ", linuxZone)) {
        (void)windowsZone;
        ::tzset();
    }
#endif
    ~ScopedTimeZone() {
        zone_.reset();
#ifdef _WIN32
        ::_tzset();
#else
        ::tzset();
#endif
    }

private:
    std::unique_ptr<test::ScopedEnvironment> zone_;
};

// Read as the engine reads it, as C's atoi does: blanks, a sign, the digits up to the first
// other character; 0, negatives and numbers past the bound are never.
TEST(PurgeCacheDays, IsReadAsTheEngineReadsIt) {
    struct Case {
        std::string setting;
        std::optional<int> days;
    };
    const std::vector<Case> cases = {
        {"30", 30},
        {" 7 ", 7},
        {"\t\v 7", 7},
        {"1", 1},
        {"36500", 36500},
        {"+5", 5},
        {"7x", 7},
        {"30 days", 30},
        {"3.5", 3},
        {"0007", 7},
        {"00000000000000000030", 30},
        {"0", std::nullopt},
        {"-0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-5", std::nullopt},
        {"+-5", std::nullopt},
        {"- 5", std::nullopt},
        {"99999999999", std::nullopt},
        {"36501", std::nullopt},
        {"36501x", std::nullopt},
        {"thirty", std::nullopt},
        {"abc", std::nullopt},
        {"x7", std::nullopt},
        {"0x1E", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PurgeCacheDaysFrom(c.setting), c.days) << "\"" << c.setting << "\"";
}

TEST(CalendarDay, DatesAndDaysAgreeAcrossTheCalendar) {
    struct Case {
        int year;
        unsigned month, day;
        int32_t number;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1970, 1, 1, 0, "1970-01-01"},      {2026, 12, 20, 20807, "2026-12-20"},
        {2000, 2, 29, 11016, "2000-02-29"}, {1969, 12, 31, -1, "1969-12-31"},
        {1900, 3, 1, -25508, "1900-03-01"}, {9999, 12, 31, 2932896, "9999-12-31"},
        {1, 1, 1, -719162, "0001-01-01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayOfDate(c.year, c.month, c.day), c.number) << c.text;
        EXPECT_EQ(DayText(c.number), c.text);
    }
}

TEST(PurgeDay, IsTheDayThatManyDaysAfterTheFilesTimeInTheUsersZone) {
    {
        const ScopedTimeZone east("Pacific/Kiritimati", "KIR-14");  // UTC+14 since 1995
        // 2026-12-13 10:00 UTC, and 30 days: 2027-01-13 in the east.
        EXPECT_EQ(PurgeDayOf(1797156000, 30), DayOfDate(2027, 1, 13));
    }
    const ScopedTimeZone utc("UTC", "UTC0");
    EXPECT_EQ(PurgeDayOf(1797156000, 30), DayOfDate(2027, 1, 12));
    // Before 1970, and far in the future: a day, or none, never a wrapped one.
    EXPECT_EQ(PurgeDayOf(-86400 * 400, 30), DayOfDate(1968, 12, 27));
    EXPECT_EQ(PurgeDayOf(int64_t{1} << 49, 30), std::nullopt);
    EXPECT_EQ(PurgeDayOf(INT64_MAX, 30), std::nullopt);
    EXPECT_EQ(PurgeDayOf(INT64_MIN, 30), std::nullopt);
}

TEST(PurgeDay, IsDueWithinTheDaysOrAlreadyPast) {
    EXPECT_TRUE(PurgeIsDue(100, 100, 7));
    EXPECT_TRUE(PurgeIsDue(107, 100, 7));
    EXPECT_FALSE(PurgeIsDue(108, 100, 7));
    EXPECT_TRUE(PurgeIsDue(-5000, 100, 0));
    EXPECT_TRUE(PurgeIsDue(100, 100, 0));
}

// --- The ini that counts, and each cached file's state ------------------------------------

class CachedStates : public ::testing::Test {
protected:
    // A UT game folder with one cached package per entry of `files` (name, GUID seed).
    std::string MakeGame(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<test::CachedFile> cached;
        for (const auto& [name, seed] : files) {
            const test::TestPackage package = test::PackageNeeding(seed, {});
            cached.push_back({test::KeyOf(package.guid), name, test::WritePackage(package).bytes});
        }
        cache_ = test::MakeGameFolder(game_, cached);
        return game_ + "/";
    }
    std::string Stored(const std::string& seed) const {
        return cache_ + test::KeyOf(test::PackageNeeding(seed, {}).guid) + ".uxx";
    }

    test::TempFolder root_;
    std::string game_ = root_ / "UT";
    std::string cache_;
    std::string home_ = root_ / "home";
    test::ScopedEnvironment homeEnv_{"HOME", home_.c_str()};
};

TEST_F(CachedStates, ThePurgeSettingComesFromTheHomesIniBeforeTheGameFolders) {
    const std::string game = MakeGame({{"DM-A.unr", "a"}});
    test::WriteGameIni(game + "System", "UnrealTournament.ini", {"PurgeCacheDays=30"});
    EXPECT_EQ(DescribeGameFolder(game).purgeCacheDays, 30);
#ifndef _WIN32  // the native Linux game's home
    // A native game: its home's cache and ini count.
    const std::string native = root_ / "native/";
    test::MakeFolders(native + "System");
    test::WriteGameIni(native + "System", "UnrealTournament.ini", {"PurgeCacheDays=30"});
    test::MakeGameFolder(home_ + "/.utpg", {{"K", "DM-A.unr", "a"}}, false);
    test::WriteGameIni(home_ + "/.utpg/System", "UnrealTournament.ini", {"PurgeCacheDays=9"});
    EXPECT_EQ(DescribeGameFolder(native).purgeCacheDays, 9);
    // Repeated, zero, odd: the first line counts, and only a sound number.
    test::WriteGameIni(home_ + "/.utpg/System", "UnrealTournament.ini",
                       {"PurgeCacheDays=0", "PurgeCacheDays=14"});
    EXPECT_EQ(DescribeGameFolder(native).purgeCacheDays, std::nullopt);
    test::WriteGameIni(home_ + "/.utpg/System", "UnrealTournament.ini",
                       {"PurgeCacheDays=-5", "PurgeCacheDays=14"});
    EXPECT_EQ(DescribeGameFolder(native).purgeCacheDays, std::nullopt);
#endif
    // An ini that cannot be read sets no purge.
    std::filesystem::remove(game + "System/UnrealTournament.ini");
    test::MakeFolders(game + "System/UnrealTournament.ini");
    EXPECT_EQ(DescribeGameFolder(game).purgeCacheDays, std::nullopt);
}

#ifndef _WIN32  // the native Linux game's homes
// The game in a native home reads its home's ini: its PurgeCacheDays counts before the game
// folder's, also where the game folder keeps its own cache.
TEST(PurgeSetting, TheHomesCountsWhereverTheCacheIs) {
    struct Case {
        std::string game;                  // its ini
        std::string home;                  // below the home folder
        std::vector<std::string> homeIni;  // none: no ini there
        std::optional<int> days;
    };
    const std::vector<Case> cases = {
        {"UT2004.ini", ".ut2004", {"PurgeCacheDays=3"}, 3},
        {"UT2004.ini", ".ut2004", {"PurgeCacheDays=0"}, std::nullopt},
        {"UT2004.ini", ".ut2004", {"PurgeCacheDays=abc"}, std::nullopt},
        {"UT2004.ini", ".ut2004", {"CachePath=../Cache"}, 30},  // it sets none
        {"UT2004.ini", ".ut2004", {}, 30},
        {"UnrealTournament.ini", ".utpg", {"PurgeCacheDays=5"}, 5},
        {"UnrealTournament.ini", ".loki/ut", {"PurgeCacheDays=6"}, 6},
    };
    for (const Case& c : cases) {
        const test::TempFolder root;
        const test::ScopedEnvironment home("HOME", (root / "home").c_str());
        const std::string game = root / "game";
        const std::string cache = test::MakeGameFolder(game, {{"K", "DM-A.unr", "a"}});
        test::WriteGameIni(game + "/System", c.game, {"PurgeCacheDays=30"});
        if (!c.homeIni.empty()) {
            test::MakeFolders(root / ("home/" + c.home + "/System"));
            test::WriteGameIni(root / ("home/" + c.home + "/System"), c.game, c.homeIni);
        }
        const GameInstall install = DescribeGameFolder(game + "/");
        EXPECT_EQ(install.cacheFolder, cache) << c.home;
        EXPECT_EQ(install.purgeCacheDays, c.days) << c.home << " " << c.homeIni.size();
    }
}
#endif

TEST_F(CachedStates, EachFileIsInstalledAnotherVersionDamagedOrNothingWithItsPurgeDay) {
    const std::string game = MakeGame({{"Same.unr", "same"},
                                       {"Other.unr", "other"},
                                       {"Cut.unr", "cut"},
                                       {"Plain.unr", "plain"},
                                       {"Notes.txt", "notes"},
                                       {"Gone.unr", "gone"}});
    test::WriteGameIni(game + "System", "UnrealTournament.ini", {"PurgeCacheDays=30"});
    test::WriteFile(game + "Maps/Same.unr", test::ReadFile(Stored("same")));
    test::WriteFile(game + "Maps/other.UNR",
                    test::WritePackage(test::PackageNeeding("another", {})).bytes);
    const std::string cut = test::ReadFile(Stored("cut"));
    test::WriteFile(Stored("cut"), cut.substr(0, 40));
    test::SetModificationTime(Stored("plain"), 1797156000);  // 2026-12-13
    std::filesystem::remove(Stored("gone"));

    const GameInstall install = DescribeGameFolder(game);
    CachedFileStates states(install);
    const auto of = [&](const std::string& name, const std::string& seed) {
        return states.Of(name, Stored(seed));
    };
    EXPECT_EQ(of("Same.unr", "same").installed, InstallState::Same);
    EXPECT_EQ(of("Other.unr", "other").installed, InstallState::Other);
    EXPECT_FALSE(of("Other.unr", "other").damaged);
    EXPECT_TRUE(of("Cut.unr", "cut").damaged);
    EXPECT_EQ(states.ProblemOf("Cut.unr", Stored("cut")).substr(0, 9), "cut short");
    const CachedFileState plain = of("Plain.unr", "plain");
    EXPECT_EQ(plain.installed, InstallState::No);
    EXPECT_FALSE(plain.damaged);
    EXPECT_EQ(plain.purgeDay, PurgeDayOf(1797156000, 30));
    // A file no content folder takes is neither a package nor installed; it is purged too.
    const CachedFileState notes = of("Notes.txt", "notes");
    EXPECT_FALSE(notes.damaged);
    EXPECT_TRUE(notes.purgeDay.has_value());
    // A stored file gone meanwhile is damaged, without a day; so is a pipe, never waited on.
    const CachedFileState gone = of("Gone.unr", "gone");
    EXPECT_TRUE(gone.damaged);
    EXPECT_FALSE(gone.purgeDay.has_value());
#ifndef _WIN32  // a named pipe in a folder: Linux's
    ASSERT_EQ(::mkfifo(Stored("gone").c_str(), 0600), 0);
    EXPECT_TRUE(of("Gone.unr", "gone").damaged);
#endif
}

}  // namespace
}  // namespace varnhold
