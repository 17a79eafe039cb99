// The game's folder read from the real registry of Windows (or of a Wine prefix). Each case
// writes its keys with the system's own reg.exe, in the view the game's installer uses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_folder.h"
#include "platform/files/file_system.h"
#include "platform/registry/registry_error.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// The quotes keep each path, spaces included, one reg.exe argument. Lookups read the machine-wide
// HKLM key; kUserKey is the same path under HKCU and is written only to show it is ignored.
const std::wstring kKey =
    L"\"HKLM\\Software\\Unreal Technology\\Installed Apps\\UnrealTournament\"";
const std::wstring kUserKey =
    L"\"HKCU\\Software\\Unreal Technology\\Installed Apps\\UnrealTournament\"";

// Runs reg.exe with `arguments`; true when it succeeded.
bool Reg(const std::wstring& arguments) {
    // CreateProcessW may write into its command-line buffer, so it gets a mutable string's data().
    // With no application name, reg.exe is found from the first token of the command.
    std::wstring command = L"reg.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &process) == 0)
        return false;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Starts at 1 so a failed GetExitCodeProcess counts as failure instead of as success.
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // reg.exe exits with 0 when it succeeds. Both handles are closed before returning, whatever
    // the status.
    return status == 0;
}

// One value written by reg.exe: where, and as what.
struct Written {
    const wchar_t* key;   // kKey or kUserKey
    const wchar_t* view;  // L"/reg:32" or L"/reg:64"
    const wchar_t* type;  // REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY, ...
    // Without /d, reg.exe add writes the value with empty data; the "binary without data" row
    // relies on this.
    const wchar_t* data;  // nullptr: no /d at all
};

struct RegistryCase {
    const char* what;
    std::vector<Written> values;
    const char* expected;  // the value read, or the error raised when `raises`
    // Chooses whether `expected` is compared with the RegistryError message or with the value
    // returned.
    bool raises = false;
};

class GameFolderRegistryValueTest : public testing::TestWithParam<RegistryCase> {
protected:
    void SetUp() override { test::ClearRecordedGames(); }
    void TearDown() override { test::ClearRecordedGames(); }
};

TEST_P(GameFolderRegistryValueTest, ReadsAsTheGamesInstallerWrote) {
    for (const Written& value : GetParam().values) {
        // /f overwrites an existing value without a prompt. The view flag picks the 32- or 64-bit
        // registry view, so one key path can hold two different Folder values.
        std::wstring arguments = std::wstring(L"add ") + value.key + L" /v Folder /t " +
                                 value.type + L" /f " + value.view;
        if (value.data != nullptr)
            arguments += std::wstring(L" /d \"") + value.data + L"\"";
        // Stops the row when reg.exe fails, so a failed write is not reported as a wrong read.
        ASSERT_TRUE(Reg(arguments)) << GetParam().what;
    }
    if (GetParam().raises) {
        // ADD_FAILURE runs only when no exception is thrown. An exception of another type leaves
        // the test, and gtest reports it.
        try {
            GameFolderRegistryValue();
            ADD_FAILURE() << GetParam().what << ": no error raised";
        } catch (const RegistryError& error) {
            EXPECT_STREQ(error.what(), GetParam().expected) << GetParam().what;
        }
    } else {
        EXPECT_EQ(GameFolderRegistryValue(), GetParam().expected) << GetParam().what;
    }
}

// The rows show the order of the lookup: the 32-bit view wins when both views hold text, an empty
// 32-bit value falls through to the 64-bit one, and REG_EXPAND_SZ comes back as stored. Text
// beyond the code page comes back as UTF-8 bytes, REG_DWORD raises, and HKCU is never consulted.
// Rows are named by index because the descriptions hold spaces, which gtest names do not allow.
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

TEST_F(LocateGameFolderTest, GivesTheRegistrysTextWithOneBackslashWhenTheFolderExists) {
    test::TempFolder game;  // a Windows path ending in "\"
    // Drops the trailing backslash, so the registry holds the folder without it; the expectation
    // shows that LocateGameFolder puts exactly one back.
    std::string withoutSlash = game.Path().substr(0, game.Path().size() - 1);
    // Widens each byte to one wchar_t, which matches the path only while it is ASCII.
    const std::wstring wide(withoutSlash.begin(), withoutSlash.end());
    ASSERT_TRUE(Reg(L"add " + kKey + L" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\""));
    EXPECT_EQ(LocateGameFolder(), game.Path());

    // /f replaces the value with a subfolder that does not exist, so the same registry text now
    // gives nullopt.
    ASSERT_TRUE(
        Reg(L"add " + kKey + L" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\\missing\""));
    EXPECT_EQ(LocateGameFolder(), std::nullopt);
}

// The other games of the family under their own keys: Unreal Tournament first whatever order
// they were written in, then the table's order; each found in the 32-bit view.
TEST_F(LocateGameFolderTest, FindsEachGameOfTheFamilyUnderItsKeyUnrealTournamentFirst) {
    test::TempFolder ut2004;
    test::TempFolder deusEx;
    test::TempFolder ut;
    // Writes Folder under Installed Apps in the 32-bit view. end() - 1 drops the folder's trailing
    // backslash.
    const auto add = [](const std::wstring& key, const std::string& folder) {
        const std::wstring wide(folder.begin(), folder.end() - 1);
        return Reg(L"add \"HKLM\\Software\\Unreal Technology\\Installed Apps\\" + key +
                   L"\" /v Folder /t REG_SZ /f /reg:32 /d \"" + wide + L"\"");
    };
    // Deus Ex is written before UT2004, yet UT2004 is found, so the table's order decides and not
    // the order of writing.
    ASSERT_TRUE(add(L"Deus Ex", deusEx.Path()));
    ASSERT_TRUE(add(L"UT2004", ut2004.Path()));
    std::optional<FoundGame> found = LocateGame();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, ut2004.Path());
    EXPECT_EQ(found->game->name, "Unreal Tournament 2004");

    // Written last, Unreal Tournament is still the one found.
    ASSERT_TRUE(add(L"UnrealTournament", ut.Path()));
    found = LocateGame();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, ut.Path());
    const FoundGameFolders all = FindAllGameFolders();
    // Every folder found is listed in the same order, each still ending in a backslash.
    EXPECT_EQ(all.Folders(), (std::vector<std::string>{ut.Path(), ut2004.Path(), deusEx.Path()}));
}

}  // namespace
}  // namespace varnhold
