#include "game/game_folder.h"
#include "game/wine_prefix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry/registry_error.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

const std::string kRegistryDir = std::string(VARNHOLD_CONFORMANCE_DIR) + "/wine-registry";

// Sets or clears an environment variable for one test and puts the old state back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(hadOld_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    bool hadOld_ = false;
    std::string old_;
};

std::string Canonical(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

void Link(const std::string& target, const std::string& linkPath) {
    test::MakeFolders(std::filesystem::path(linkPath).parent_path().string());
    ASSERT_EQ(::symlink(target.c_str(), linkPath.c_str()), 0) << linkPath;
}

// A prefix as winecfg makes it: dosdevices/c: -> ../drive_c, and the game in drive_c.
class WinePrefix : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(prefix_ / "drive_c/Games/UnrealTournament/System");
        test::WriteFile(prefix_ / "drive_c/Games/UnrealTournament/System/UnrealTournament.ini", "");
        test::MakeFolders(prefix_ / "outside");
        Link("../drive_c", prefix_ / "dosdevices/c:");
        driveC_ = Canonical(prefix_ / "drive_c") + "/";
    }

    std::string Prefix() const { return prefix_.Path().substr(0, prefix_.Path().size() - 1); }

    test::TempFolder prefix_;
    std::string driveC_;
};

TEST_F(WinePrefix, WindowsPathsToLocalFolders) {
    const std::string game = driveC_ + "Games/UnrealTournament/";
    const struct {
        std::string windowsPath;
        std::optional<std::string> want;
    } cases[] = {
        {"C:\\Games\\UnrealTournament", game},
        {"C:\\Games\\UnrealTournament\\", game},
        {"c:\\GAMES\\unrealtournament", game},  // names as they are on disk come back
        {"C:/Games/UnrealTournament/", game},
        {"C:\\Games/UnrealTournament", game},
        {"C:\\\\Games\\\\UnrealTournament", game},
        {"C:\\Games\\UnrealTournament\\system", game + "System/"},
        {"C:\\", driveC_},
        {"C:", driveC_},
        {"", std::nullopt},
        {"\\Games\\UnrealTournament", std::nullopt},
        {"Games\\UnrealTournament", std::nullopt},
        {"%SystemDrive%\\Games\\UnrealTournament", std::nullopt},
        {"C:Games\\UnrealTournament", std::nullopt},
        {"1:\\Games", std::nullopt},
        {"D:\\Games", std::nullopt},  // no d: link
        {"C:\\Games\\Missing", std::nullopt},
        {"C:\\Games\\UnrealTournament\\System\\UnrealTournament.ini", std::nullopt},
        {"C:\\..\\outside", std::nullopt},
        {"C:\\Games\\..\\Games\\UnrealTournament", std::nullopt},
        {"C:\\.\\Games", std::nullopt},
        {"C:\\Games\\UnrealTournament\\..", std::nullopt},
        {std::string("C:\\Games\0\\x", 11), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowsPath);
        EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), c.windowsPath), c.want);
        // A prefix given with a trailing "/" works the same.
        EXPECT_EQ(LocalFolderForWindowsPath(prefix_.Path(), c.windowsPath), c.want);
    }
}

TEST_F(WinePrefix, DriveLinksOtherThanC) {
    test::TempFolder elsewhere;
    test::MakeFolders(elsewhere / "srv/games/ut");
    Link("/", prefix_ / "dosdevices/z:");
    Link(elsewhere / "srv", prefix_ / "dosdevices/e:");
    Link(prefix_ / "nowhere", prefix_ / "dosdevices/f:");  // dangling
    Link(elsewhere / "srv", prefix_ / "dosdevices/G:");    // Wine names links in lower case

    std::string windowsForm = "Z:" + Canonical(elsewhere / "srv/games/ut");
    for (char& c : windowsForm) {
        if (c == '/')
            c = '\\';
    }
    const std::string ut = Canonical(elsewhere / "srv/games/ut") + "/";
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), windowsForm), ut);
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "e:\\Games\\UT"), ut);
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "E:\\"), Canonical(elsewhere / "srv") + "/");
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "F:\\"), std::nullopt);
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "G:\\games"), std::nullopt);
}

TEST_F(WinePrefix, NoDosdevicesFolder) {
    test::TempFolder empty;
    EXPECT_EQ(LocalFolderForWindowsPath(empty.Path(), "C:\\"), std::nullopt);
    EXPECT_EQ(LocalFolderForWindowsPath(empty / "missing", "C:\\Games"), std::nullopt);
}

TEST(WinePrefixFolder, FromEnvironment) {
    const struct {
        const char* winePrefix;
        const char* home;
        std::string want;
    } cases[] = {
        {"/opt/wine/ut", "/home/ann", "/opt/wine/ut"},
        {"/opt/wine/ut//", "/home/ann", "/opt/wine/ut"},
        {"", "/home/ann", "/home/ann/.wine"},
        {nullptr, "/home/ann", "/home/ann/.wine"},
        {nullptr, "/home/ann/", "/home/ann/.wine"},
        {"/", "/home/ann", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.winePrefix ? c.winePrefix : "(unset)") + " " + c.home);
        const ScopedEnv prefix("WINEPREFIX", c.winePrefix);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(WinePrefixFolder(), c.want);
    }
}

TEST(WinePrefixFolder, WithoutHomeUsesTheAccount) {
    const ScopedEnv prefix("WINEPREFIX", nullptr);
    const ScopedEnv home("HOME", nullptr);
    const std::string folder = WinePrefixFolder();
    EXPECT_TRUE(folder.size() >= 6 && folder.substr(folder.size() - 6) == "/.wine") << folder;
}

TEST(GameFolderRegistryValue, ReadsSystemRegOfThePrefix) {
    const struct {
        std::string fixture;
        std::string want;
    } cases[] = {
        {"sz_plain", "C:\\UnrealTournament"},
        {"wow64_only", "C:\\UnrealTournament"},
        {"expand_sz", "%SystemDrive%\\UnrealTournament"},
        {"hkcu_only", ""},  // its user.reg holds the value, but only system.reg counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        test::TempFolder prefix;
        const std::string dir = kRegistryDir + "/" + c.fixture + "/";
        test::WriteFile(prefix / "system.reg", test::ReadFile(dir + "system.reg"));
        if (std::filesystem::exists(dir + "user.reg")) {
            test::WriteFile(prefix / "user.reg", test::ReadFile(dir + "user.reg"));
        }
        const ScopedEnv env("WINEPREFIX", prefix.Path().c_str());
        EXPECT_EQ(GameFolderRegistryValue(), c.want);
    }
}

TEST(GameFolderRegistryValue, MissingOrBadRegistry) {
    test::TempFolder prefix;
    const ScopedEnv env("WINEPREFIX", prefix.Path().c_str());
    EXPECT_EQ(GameFolderRegistryValue(), "");  // no system.reg at all
    test::MakeFolders(prefix / "system.reg");
    EXPECT_EQ(GameFolderRegistryValue(), "");  // a folder in its place
    std::filesystem::remove(prefix / "system.reg");
    test::WriteFile(prefix / "system.reg", test::ReadFile(kRegistryDir + "/dword/system.reg"));
    EXPECT_THROW(
        {
            try {
                GameFolderRegistryValue();
            } catch (const RegistryError& e) {
                EXPECT_STREQ(e.what(), "Invalid data type for 'Folder'");
                throw;
            }
        },
        RegistryError);
}

// End to end: WINEPREFIX, system.reg, dosdevices link, folder match without regard to case.
TEST_F(WinePrefix, LocateGameFolderEndToEnd) {
    const ScopedEnv env("WINEPREFIX", prefix_.Path().c_str());
    test::TempFolder home;  // with no native install in it
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    const std::string header =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
        "\"Folder\"=";
    const struct {
        std::string data;
        std::optional<std::string> want;
    } cases[] = {
        {"\"C:\\\\games\\\\unrealtournament\"", driveC_ + "Games/UnrealTournament/"},
        {"\"C:\\\\Games\\\\UnrealTournament\\\\\"", driveC_ + "Games/UnrealTournament/"},
        {"\"C:\\\\Games\\\\UnrealTournament\\0C:\\\\\"", driveC_ + "Games/UnrealTournament/"},
        {"\"C:\\\\UnrealTournament\"", std::nullopt},  // not installed there
        {"\"\"", std::nullopt},
        {"str(2):\"%SystemDrive%\\\\Games\\\\UnrealTournament\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        test::WriteFile(prefix_ / "system.reg", header + c.data + "\n");
        EXPECT_EQ(LocateGameFolder(), c.want);
    }

    test::WriteFile(prefix_ / "system.reg", header + "hex:43,3a\n");
    EXPECT_THROW(LocateGameFolder(), RegistryError);

    std::filesystem::remove(prefix_ / "system.reg");
    EXPECT_EQ(LocateGameFolder(), std::nullopt);
}

TEST_F(WinePrefix, LocateGameFolderUsesHomeWithoutWinePrefix) {
    test::TempFolder home;
    std::filesystem::rename(Prefix(), home / ".wine");
    test::MakeFolders(prefix_.Path());  // so the fixture can clean up
    test::WriteFile(home / ".wine/system.reg",
                    "WINE REGISTRY Version 2\n"
                    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
                    "\"Folder\"=\"C:\\\\Games\\\\UnrealTournament\"\n");
    const ScopedEnv prefix("WINEPREFIX", "");
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    EXPECT_EQ(LocateGameFolder(), Canonical(home / ".wine/drive_c") + "/Games/UnrealTournament/");
}

}  // namespace
}  // namespace varnhold
