// Where the game's installer recorded its folder, as each system keeps it: on Linux the registry
// of a Wine prefix (its system.reg) and the prefix's drives, seen from outside; on Windows the
// registry itself, written with the system's own reg.exe in the view the game's installer uses.
#include "game/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/registry/registry_error.h"
#include "tests/support/conformance.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>

#include "game/wine_prefix.h"
#endif

namespace varnhold {
namespace {

#ifndef _WIN32  // a Wine prefix, seen from Linux

// Sets or clears an environment variable for one test and puts the old state back after.
class ScopedEnv {
public:
    // Copies the old value into old_ before Set runs, since the pointer getenv returns may not
    // stay valid after setenv or unsetenv; hadOld_ keeps an unset variable apart from one set to
    // the empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        Set(value);
    }
    // Puts back the state seen at construction: the old text if the variable existed, otherwise
    // removal, even when the test had set it to empty.
    ~ScopedEnv() { Set(hadOld_ ? old_.c_str() : nullptr); }
    // Not copyable, so the saved state is restored exactly once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // A null value unsets the variable; any other value replaces the current one, because setenv's
    // third argument asks for overwriting.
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

// Makes the link's parent folders first, because symlink fails when they are missing; the target
// is stored as given, so a relative target such as ../drive_c is resolved from the link's own
// folder.
void Link(const std::string& target, const std::string& linkPath) {
    test::MakeFolders(std::filesystem::path(linkPath).parent_path().string());
    ASSERT_EQ(::symlink(target.c_str(), linkPath.c_str()), 0) << linkPath;
}

// A prefix as winecfg makes it: dosdevices/c: -> ../drive_c, and the game in drive_c.
class WinePrefix : public ::testing::Test {
protected:
    // Builds drive_c with the System folder and an ini file in it, plus an outside folder next to
    // drive_c that a path climbing out of the drive would reach; driveC_ is the canonical drive
    // folder ending in a slash, and the expected answers are appended to it.
    void SetUp() override {
        test::MakeFolders(prefix_ / "drive_c/Games/UnrealTournament/System");
        test::WriteFile(prefix_ / "drive_c/Games/UnrealTournament/System/UnrealTournament.ini", "");
        test::MakeFolders(prefix_ / "outside");
        Link("../drive_c", prefix_ / "dosdevices/c:");
        driveC_ = test::CanonicalFolder(prefix_ / "drive_c");
    }

    // The prefix without its last character, the trailing slash of Path(): /tmp/abc/ gives
    // /tmp/abc.
    std::string Prefix() const { return prefix_.Path().substr(0, prefix_.Path().size() - 1); }

    test::TempFolder prefix_;
    std::string driveC_;
};

TEST_F(WinePrefix, WindowsPathsToLocalFolders) {
    const std::string game = driveC_ + "Games/UnrealTournament/";
    // Accepted: either separator, doubled separators, a trailing separator, any case of drive and
    // names, and a bare drive. Refused: no drive letter, a drive-relative C:Games, a non-letter or
    // unlinked drive, a missing folder, a file, any . or .. part even when it would land back
    // inside, and an embedded NUL, kept by giving the string its length of 11.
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
    // Each case runs against the prefix both with and without its trailing slash, and any failure
    // names the Windows path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowsPath);
        EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), c.windowsPath), c.want);
        // A prefix given with a trailing "/" works the same.
        EXPECT_EQ(LocalFolderForWindowsPath(prefix_.Path(), c.windowsPath), c.want);
    }
}

// Drive letters other than c: come from their own dosdevices links: z: to the root, e: to another
// temp folder, f: dangling, and G: named in upper case.
TEST_F(WinePrefix, DriveLinksOtherThanC) {
    test::TempFolder elsewhere;
    test::MakeFolders(elsewhere / "srv/games/ut");
    Link("/", prefix_ / "dosdevices/z:");
    Link(elsewhere / "srv", prefix_ / "dosdevices/e:");
    Link(prefix_ / "nowhere", prefix_ / "dosdevices/f:");  // dangling
    Link(elsewhere / "srv", prefix_ / "dosdevices/G:");    // Wine names links in lower case

    std::string windowsForm =
        "Z:" + std::filesystem::canonical(elsewhere / "srv/games/ut").string();
    for (char& c : windowsForm) {
        if (c == '/')
            c = '\\';
    }
    const std::string ut = test::CanonicalFolder(elsewhere / "srv/games/ut");
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), windowsForm), ut);
    // Names that differ in case from games/ut on disk still match, and the answer uses the names
    // as they are on disk.
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "e:\\Games\\UT"), ut);
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "E:\\"),
              test::CanonicalFolder(elsewhere / "srv"));
    // Both give nullopt: the f: link points nowhere, and although a G: link exists, an upper-case
    // link name is not found.
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "F:\\"), std::nullopt);
    EXPECT_EQ(LocalFolderForWindowsPath(Prefix(), "G:\\games"), std::nullopt);
}

// Without a dosdevices folder, or without the prefix folder at all, no drive resolves.
TEST_F(WinePrefix, NoDosdevicesFolder) {
    test::TempFolder empty;
    EXPECT_EQ(LocalFolderForWindowsPath(empty.Path(), "C:\\"), std::nullopt);
    EXPECT_EQ(LocalFolderForWindowsPath(empty / "missing", "C:\\Games"), std::nullopt);
}

// WINEPREFIX is used when it is set and not empty, with trailing slashes removed down to a lone /;
// when it is unset or empty, the folder is HOME plus /.wine, without doubling a slash that HOME
// ends in.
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
        // Both variables hold only for one iteration and are restored at the end of the loop body,
        // in reverse order of creation.
        const ScopedEnv prefix("WINEPREFIX", c.winePrefix);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(WinePrefixFolder(), c.want);
    }
}

TEST(WinePrefixFolder, WithoutHomeUsesTheAccount) {
    const ScopedEnv prefix("WINEPREFIX", nullptr);
    const ScopedEnv home("HOME", nullptr);
    const std::string folder = WinePrefixFolder();
    // The size check comes first, because for a shorter string size() - 6 wraps around and substr
    // throws when its start lies past the end.
    EXPECT_TRUE(folder.size() >= 6 && folder.substr(folder.size() - 6) == "/.wine") << folder;
}

// Each fixture's system.reg, and its user.reg when one exists, is copied into a fresh prefix; the
// value comes back as stored, an expandable string stays unexpanded, and a value found only in
// user.reg gives the empty string.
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
        const std::string dir = test::ConformanceRegistryFolder() + "/" + c.fixture + "/";
        test::WriteFile(prefix / "system.reg", test::ReadFile(dir + "system.reg"));
        if (std::filesystem::exists(dir + "user.reg")) {
            test::WriteFile(prefix / "user.reg", test::ReadFile(dir + "user.reg"));
        }
        const ScopedEnv env("WINEPREFIX", prefix.Path().c_str());
        EXPECT_EQ(GameFolderRegistryValue(test::UnrealTournament()), c.want);
    }
}

TEST(GameFolderRegistryValue, MissingOrBadRegistry) {
    test::TempFolder prefix;
    const ScopedEnv env("WINEPREFIX", prefix.Path().c_str());
    EXPECT_EQ(GameFolderRegistryValue(test::UnrealTournament()), "");  // no system.reg at all
    test::MakeFolders(prefix / "system.reg");
    EXPECT_EQ(GameFolderRegistryValue(test::UnrealTournament()), "");  // a folder in its place
    // The empty folder is removed first so that a file can be written at that path.
    std::filesystem::remove(prefix / "system.reg");
    test::WriteFile(prefix / "system.reg",
                    test::ReadFile(test::ConformanceRegistryFolder() + "/dword/system.reg"));
    // The inner handler checks the message and rethrows, so EXPECT_THROW still sees the
    // RegistryError; a different exception type, or none at all, fails the test.
    EXPECT_THROW(
        {
            try {
                GameFolderRegistryValue(test::UnrealTournament());
            } catch (const RegistryError& e) {
                EXPECT_STREQ(e.what(), "Invalid data type for 'Folder'");
                throw;
            }
        },
        RegistryError);
}

// End to end: WINEPREFIX, system.reg, dosdevices link, folder match without regard to case.
TEST_F(WinePrefix, LocateGameFolderEndToEnd) {
    // WINEPREFIX points at the fixture's prefix and HOME at an empty folder, so only the prefix's
    // system.reg can supply the folder.
    const ScopedEnv env("WINEPREFIX", prefix_.Path().c_str());
    test::TempFolder home;  // with no native install in it
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    // Written as system.reg stores it: each doubled backslash in the file stands for one backslash
    // in the key or value, and the key sits under Wow6432Node.
    const std::string header =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
        "\"Folder\"=";
    // A path in other case comes back with the names on disk, and a trailing backslash is dropped.
    // With an embedded \0, only the text before it counts. A folder that does not exist, an empty
    // value, and an unexpanded str(2) value all give nullopt.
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
        EXPECT_EQ(test::LocatedGameFolder(), c.want);
    }

    // A hex value is not a string type, so it raises RegistryError rather than giving nullopt.
    test::WriteFile(prefix_ / "system.reg", header + "hex:43,3a\n");
    EXPECT_THROW(test::LocatedGameFolder(), RegistryError);

    // With system.reg removed, the answer is nullopt, not an error.
    std::filesystem::remove(prefix_ / "system.reg");
    EXPECT_EQ(test::LocatedGameFolder(), std::nullopt);
}

// With WINEPREFIX empty, the prefix comes from HOME/.wine; the key here is the one without
// Wow6432Node.
TEST_F(WinePrefix, LocateGameFolderUsesHomeWithoutWinePrefix) {
    test::TempFolder home;
    // Moving the whole prefix keeps its dosdevices/c: link working, because ../drive_c is resolved
    // from the link's new place.
    std::filesystem::rename(Prefix(), home / ".wine");
    test::MakeFolders(prefix_.Path());  // so the fixture can clean up
    test::WriteFile(home / ".wine/system.reg",
                    "WINE REGISTRY Version 2\n"
                    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
                    "\"Folder\"=\"C:\\\\Games\\\\UnrealTournament\"\n");
    const ScopedEnv prefix("WINEPREFIX", "");
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    EXPECT_EQ(test::LocatedGameFolder(),
              test::CanonicalFolder(home / ".wine/drive_c") + "Games/UnrealTournament/");
}

#else  // the registry of Windows itself
// Quoted because the key contains spaces and goes on reg.exe's command line; the HKLM key is read,
// while the HKCU one must be ignored.
const std::wstring kKey =
    L"\"HKLM\\Software\\Unreal Technology\\Installed Apps\\UnrealTournament\"";
const std::wstring kUserKey =
    L"\"HKCU\\Software\\Unreal Technology\\Installed Apps\\UnrealTournament\"";

// Runs reg.exe with `arguments`; true when it succeeded.
bool Reg(const std::wstring& arguments) {
    // CreateProcessW may write into its command line, so the string's own writable buffer is
    // passed.
    std::wstring command = L"reg.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &process) == 0)
        return false;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Starts at 1 so that a failed GetExitCodeProcess counts as failure; both handles are closed
    // once the status is read.
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status == 0;
}

// One value written by reg.exe: where, and as what.
struct Written {
    const wchar_t* key;   // kKey or kUserKey
    const wchar_t* view;  // L"/reg:32" or L"/reg:64"
    const wchar_t* type;  // REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY, ...
    const wchar_t* data;  // nullptr: no /d at all
};

// One table row: the values to write, in order, and then either the string expected back or, when
// raises is set, the expected error message.
struct RegistryCase {
    const char* what;
    std::vector<Written> values;
    const char* expected;  // the value read, or the error raised when `raises`
    bool raises = false;
};

// ClearRecordedGames runs before and after every row, so what one row leaves behind cannot reach
// the next.
class GameFolderRegistryValueTest : public testing::TestWithParam<RegistryCase> {
protected:
    void SetUp() override { test::ClearRecordedGames(); }
    void TearDown() override { test::ClearRecordedGames(); }
};

// Writes each value with reg add: /f overwrites without a prompt and the view flag picks the
// 32-bit or 64-bit registry; /d is added only when data is given, and the data is quoted so it may
// contain spaces.
TEST_P(GameFolderRegistryValueTest, ReadsAsTheGamesInstallerWrote) {
    for (const Written& value : GetParam().values) {
        std::wstring arguments = std::wstring(L"add ") + value.key + L" /v Folder /t " +
                                 value.type + L" /f " + value.view;
        if (value.data != nullptr)
            arguments += std::wstring(L" /d \"") + value.data + L"\"";
        ASSERT_TRUE(Reg(arguments)) << GetParam().what;
    }
    // For a row that should raise, getting no exception is a failure; only RegistryError is
    // caught, so any other exception also fails the test.
    if (GetParam().raises) {
        try {
            GameFolderRegistryValue(test::UnrealTournament());
            ADD_FAILURE() << GetParam().what << ": no error raised";
        } catch (const RegistryError& error) {
            EXPECT_STREQ(error.what(), GetParam().expected) << GetParam().what;
        }
    } else {
        EXPECT_EQ(GameFolderRegistryValue(test::UnrealTournament()), GetParam().expected)
            << GetParam().what;
    }
}

// Rows show that the 32-bit view is read first, an empty 32-bit value is passed over for the
// 64-bit one, expandable text is left as is, wide names come back as multi-byte narrow text, a
// DWORD raises the type error, binary without data reads as empty, and the user key is ignored;
// the lambda names rows by index because test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GameFolderRegistryValueTest,
    testing::Values(
        RegistryCase{"nothing written", {}, ""},
        RegistryCase{"32-bit view",
                     {{kKey.c_str(), L"/reg:32", L"REG_SZ", L"C:\\Games\\UT"}},
                     "C:\\Games\\UT"},
        RegistryCase{"64-bit view only",
                     {{kKey.c_str(), L"/reg:64", L"REG_SZ", L"D:\\UnrealTournament"}},
                     "D:\\UnrealTournament"},
        RegistryCase{"32-bit view first",
                     {{kKey.c_str(), L"/reg:64", L"REG_SZ", L"D:\\Other"},
                      {kKey.c_str(), L"/reg:32", L"REG_SZ", L"C:\\Games\\UT"}},
                     "C:\\Games\\UT"},
        RegistryCase{"empty 32-bit value, 64-bit one used",
                     {{kKey.c_str(), L"/reg:32", L"REG_SZ", L""},
                      {kKey.c_str(), L"/reg:64", L"REG_SZ", L"D:\\Other"}},
                     "D:\\Other"},
        RegistryCase{"expandable string stays unexpanded",
                     {{kKey.c_str(), L"/reg:32", L"REG_EXPAND_SZ", L"%SystemDrive%\\UT"}},
                     "%SystemDrive%\\UT"},
        RegistryCase{"name beyond the code page",
                     {{kKey.c_str(), L"/reg:32", L"REG_SZ", L"C:\\\u0418\u0433\u0440\u044b\\UT"}},
                     "C:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\UT"},
        RegistryCase{"a number is no folder",
                     {{kKey.c_str(), L"/reg:32", L"REG_DWORD", L"7"}},
                     "Invalid data type for 'Folder'",
                     true},
        RegistryCase{"binary without data reads as empty",
                     {{kKey.c_str(), L"/reg:32", L"REG_BINARY", nullptr}},
                     ""},
        RegistryCase{"current user's key is not looked at",
                     {{kUserKey.c_str(), L"/reg:32", L"REG_SZ", L"C:\\Games\\UT"}},
                     ""}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

class LocateGameFolderTest : public testing::Test {
protected:
    void SetUp() override { test::ClearRecordedGames(); }
    void TearDown() override { test::ClearRecordedGames(); }
};

// TempFolder's path ends in a backslash; the value is written without it, and the located folder
// comes back with exactly one, equal to Path().
TEST_F(LocateGameFolderTest, GivesTheRegistrysTextWithOneBackslashWhenTheFolderExists) {
    test::TempFolder game;  // a Windows path ending in "\"
    std::string withoutSlash = game.Path().substr(0, game.Path().size() - 1);
    const std::wstring wide(withoutSlash.begin(), withoutSlash.end());
    ASSERT_TRUE(Reg(L"add " + kKey + L" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\""));
    EXPECT_EQ(test::LocatedGameFolder(), game.Path());

    // /f overwrites the earlier value; pointing it at a subfolder that does not exist gives
    // nullopt.
    ASSERT_TRUE(
        Reg(L"add " + kKey + L" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\\missing\""));
    EXPECT_EQ(test::LocatedGameFolder(), std::nullopt);
}

// The other games of the family under their own keys: Unreal Tournament first whatever order
// they were written in, then the table's order; each found in the 32-bit view.
TEST_F(LocateGameFolderTest, FindsEachGameOfTheFamilyUnderItsKeyUnrealTournamentFirst) {
    test::TempFolder ut2004;
    test::TempFolder deusEx;
    test::TempFolder ut;
    // Drops each folder's trailing backslash before widening, and writes under the given key in
    // the 32-bit view.
    const auto add = [](const std::wstring& key, const std::string& folder) {
        const std::wstring wide(folder.begin(), folder.end() - 1);
        return Reg(L"add \"HKLM\\Software\\Unreal Technology\\Installed Apps\\" + key +
                   L"\" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\"");
    };
    ASSERT_TRUE(add(L"Deus Ex", deusEx.Path()));
    ASSERT_TRUE(add(L"UT2004", ut2004.Path()));
    // With only deusEx and ut2004 written, ut2004 is found even though it was written second, so
    // the order comes from the table, not from the order of writing.
    std::optional<FoundGame> found = LocateGame();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, ut2004.Path());
    EXPECT_EQ(found->game->name, "Unreal Tournament 2004");

    ASSERT_TRUE(add(L"UnrealTournament", ut.Path()));
    found = LocateGame();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, ut.Path());
    // All found folders come back with ut first and then the others in table order, whatever order
    // they were written in.
    const FoundGameFolders all = FindAllGameFolders();
    EXPECT_EQ(all.Folders(), (std::vector<std::string>{ut.Path(), ut2004.Path(), deusEx.Path()}));
}
#endif

}  // namespace
}  // namespace varnhold
