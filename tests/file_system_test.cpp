#include "platform/files/file_system.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"
#else
#include <unistd.h>
#endif

#include "catalog/content_folder.h"
#include "platform/files/file_copy.h"
#include "platform/text/printable_text.h"
#include "platform/text/text_case.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

using namespace std::string_literals;

TEST(FileSystemTest, ExistenceTests) {
    test::TempFolder root;
    test::WriteFile(root / "file", "x");
    test::MakeFolders(root / "dir");

    EXPECT_TRUE(FileExists(root / "file"));
    EXPECT_FALSE(FileExists(root / "dir"));
    EXPECT_FALSE(FileExists(root / "f*"));
    EXPECT_FALSE(FileExists(root / "file\0junk"s));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FolderExists(root / "dir"));
    EXPECT_FALSE(FolderExists(root / "file"));
    EXPECT_FALSE(EntryExists(root / "missing"));
}

#ifndef _WIN32  // symbolic links, which Wine does not make
TEST(FileSystemTest, ExistenceTestsFollowLinks) {
    test::TempFolder root;
    test::WriteFile(root / "file", "x");
    ASSERT_EQ(::symlink((root / "file").c_str(), (root / "link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (root / "dangling").c_str()), 0);

    EXPECT_TRUE(FileExists(root / "link"));
    EXPECT_FALSE(FileExists(root / "dangling"));
    EXPECT_TRUE(EntryExists(root / "dangling"));
}

TEST(FileSystemTest, PathText) {
    EXPECT_EQ(IncludeTrailingSlash("/games/ut"), "/games/ut/");
    EXPECT_EQ(IncludeTrailingSlash("/"), "/");
    EXPECT_EQ(IncludeTrailingSlash(""), "/");
    EXPECT_EQ(NamePart("/a/b/DM-Deck.unr"), "DM-Deck.unr");
    EXPECT_EQ(NamePart("C:name"), "name");
    EXPECT_EQ(NamePart("plain"), "plain");
}
#else  // Windows' paths
TEST(FileSystemTest, WindowsPathTextBackslashJoinsFoldersAndForwardSlashCounts) {
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(IncludeTrailingSlash("C:\\Games\\UT"), "C:\\Games\\UT\\");
    EXPECT_EQ(IncludeTrailingSlash("C:\\Games\\UT\\"), "C:\\Games\\UT\\");
    EXPECT_EQ(IncludeTrailingSlash("C:/Games/UT/"), "C:/Games/UT/");
    EXPECT_EQ(IncludeTrailingSlash(""), "\\");
    EXPECT_EQ(NamePart("C:\\Games\\UT\\Maps\\DM-Deck.unr"), "DM-Deck.unr");
    EXPECT_EQ(ContentFolderFor(test::UnrealTournamentRouting(), "DM-Deck.UNR"), "maps\\");
    EXPECT_EQ(ContentFolderFor(test::UnrealTournamentRouting(), "Mod.u"), "system\\");
}
#endif

TEST(FileSystemTest, EntriesAreFoundWithoutRegardToCase) {
    test::TempFolder root;
    test::MakeFolders(root / "Maps");
    test::WriteFile(root / "\xC3\x89t\xC3\xA9.unr", "x");  // Été.unr
    EXPECT_EQ(FindEntryNoCase(root.Path(), "maps"), "Maps");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "Maps"), "Maps");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "\xC3\xA9T\xC3\x89.UNR"), "\xC3\x89t\xC3\xA9.unr");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "sounds"), std::nullopt);
    EXPECT_EQ(FindEntryNoCase(root / "missing/", "x"), std::nullopt);
}

#ifndef _WIN32  // case twins exist only where the file system tells case apart
TEST(FileSystemTest, CaseTwinsResolveToTheSameName) {
    test::TempFolder root;
    test::WriteFile(root / "b.UNR", "1");
    test::WriteFile(root / "B.unr", "2");
    EXPECT_EQ(FolderListing(root.Path()).FindNoCase("b.unr"), "B.unr");
}
#endif

// A listing of a large folder, with as many names again added, finds each in any letter case;
// among names added that differ only in case the smallest is kept, whatever their order.
TEST(FileSystemTest, AListingFindsEachNameOfALargeFolderAndEachAddedInAnyCase) {
    test::TempFolder root;
    constexpr int kNames = 300;
    for (int i = 0; i < kNames; ++i)
        test::WriteFile(root / ("Map" + std::to_string(i) + ".unr"), "");
    FolderListing listing(root.Path());
    for (int i = 0; i < kNames; ++i)
        listing.Add("Tex" + std::to_string(i) + ".utx");
    listing.Add("tex7.UTX");  // after "Tex7.utx" in byte order: "Tex7.utx" stays
    listing.Add("TEX8.utx");  // before "Tex8.utx": takes its place
    listing.Add("map9.UNR");  // after the folder's "Map9.unr"

    for (int i = 0; i < kNames; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(listing.FindNoCase("MAP" + n + ".unr"), "Map" + n + ".unr");
        EXPECT_EQ(listing.FindNoCase("tex" + n + ".UTX"), (i == 8 ? "TEX" : "Tex") + n + ".utx");
    }
    EXPECT_EQ(listing.FindNoCase("Map" + std::to_string(kNames) + ".unr"), std::nullopt);
    EXPECT_EQ(listing.FindNoCase("Map1"), std::nullopt);
}

TEST(TextCaseTest, Folding) {
    EXPECT_EQ(AsciiLower("DM-\xC3\x89.UNR"), "dm-\xC3\x89.unr");
    EXPECT_TRUE(EqualsNoCase("\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\x98\xD0\xA0"));  // Мир
    EXPECT_TRUE(
        EqualsNoCase("\xC5\x81\xC3\xB3"
                     "d\xC5\xBA",
                     "\xC5\x82\xC3\x93"
                     "D\xC5\xB9"));                      // Łódź
    EXPECT_FALSE(EqualsNoCase("a\xFF", "a\xFE"));        // bytes that are not UTF-8 stay apart
    EXPECT_FALSE(EqualsNoCase("\xC3\x97", "\xC3\xB7"));  // × and ÷ are not letters
}

// Linux folds names as Unicode's full case folding does; Windows compares them as its file
// systems do, one letter for one by their own table, so there a sharp s is no "SS", a final
// sigma no other sigma, and the Kelvin sign no k.
#ifdef _WIN32
constexpr bool kFullFolding = false;
#else
constexpr bool kFullFolding = true;
#endif

// Letters of every script fold as Unicode folds them, not only Latin-1.
TEST(TextCaseTest, FullUnicodeFolding) {
    const struct {
        const char* what;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"Latin Extended-B", "\u01CDrena.unr", "\u01CErena.unr", true},  // Ǎrena / ǎrena
        {"fullwidth", "\uFF24\uFF2D.unr", "\uFF44\uFF4D.unr", true},     // ＤＭ / ｄｍ
        {"Armenian", "\u0531\u0532.unr", "\u0561\u0562.unr", true},      // ԱԲ / աբ
        {"Georgian", "\u10A0.utx", "\u2D00.utx", true},                  // Ⴀ / ⴀ
        {"Cherokee", "\u13A0.umx", "\uAB70.umx", true},
        {"Deseret, four bytes", "\U00010400.u", "\U00010428.u", true},
        {"Greek final sigma", "\u03A3\u03A3.unr", "\u03C3\u03C2.unr", kFullFolding},
        {"sharp s, full folding", "Stra\u00DFe.unr", "STRASSE.unr", kFullFolding},
        {"Kelvin sign", "\u212A.unr", "k.unr", kFullFolding},
        {"ASCII", "DM-Deck.UNR", "dm-deck.unr", true},
        {"different letters", "\u0531.unr", "\u0562.unr", false},
        {"not letters", "\u00D7", "\u00F7", false},
        {"invalid bytes kept apart", "a\xFF", "a\xFE", false},
        {"invalid bytes beside letters", "\xFF\u01CD", "\xFF\u01CE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
    }
    EXPECT_EQ(FoldCase("a\xFF\xC3"), "a\xFF\xC3");  // bytes that are not UTF-8 stay as they are
}

// Plain ASCII is passed over eight bytes at a time: what must be escaped is caught at every
// place in a name, the printable bytes at both ends of ASCII (" ", "~") are kept, and
// appending gives what the whole text would.
TEST(PrintableTextTest, EscapesAtEveryPlaceAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"\t", "\\t"},         {"\x7F", "\\x7f"},    {"\x1F", "\\x1f"}, {"\xFF", "\\xff"},
        {"\u202E", "\\u202e"}, {"\u00C9", "\u00C9"}, {" ", " "},        {"~", "~"},
        {"\x80", "\\x80"},
    };
    for (const Case& c : cases) {
        for (size_t at = 0; at <= 17; ++at) {
            const std::string before(at, 'a');
            const std::string after = "-DM~ [x]" + std::string(at % 9, 'z');
            SCOPED_TRACE(testing::Message() << c.out << " at " << at);
            EXPECT_EQ(PrintableText(before + c.in + after), before + c.out + after);
            std::string appended = "kept";
            AppendPrintableText(appended, before + c.in + after);
            EXPECT_EQ(appended, "kept" + before + c.out + after);
        }
    }
}

TEST(FileSystemTest, FindsEntriesOfAnyScriptWithoutRegardToCase) {
    test::TempFolder root;
    test::WriteFile(root / "\u01CErena.unr", "x");
    test::WriteFile(root / "\uFF44\uFF4D.unr", "x");
    test::WriteFile(root / "\u0561\u0562.unr", "x");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "\u01CDrena.unr"), "\u01CErena.unr");
    EXPECT_EQ(FolderListing(root.Path()).FindNoCase("\uFF24\uFF2D.unr"), "\uFF44\uFF4D.unr");
    EXPECT_EQ(FolderListing(root.Path()).FindNoCase("\u0531\u0532.UNR"), "\u0561\u0562.unr");
}

// Names beyond the system's ANSI code page (Greek, Cyrillic, CJK, an emoji: a surrogate pair on
// Windows) are files, folders and copies like any other.
TEST(FileSystemTest, EveryNameWorks) {
    const std::vector<std::string> names = {
        "\xCE\x9A\xCF\x81\xCE\xAE\xCF\x84\xCE\xB7.unr", "\xD0\x9C\xD0\xB8\xD1\x80.utx",
        "\xE5\x9C\xB0\xE5\x9B\xBE.u", "\xF0\x9F\x8E\xAE-Pack.uax"};
    test::TempFolder root;
    for (const std::string& name : names) {
        test::WriteFile(root / name, name);
        EXPECT_TRUE(FileExists(root / name)) << name;
        EXPECT_FALSE(FolderExists(root / name)) << name;
        EXPECT_TRUE(CreateFolder(root / (name + ".d"))) << name;
        EXPECT_TRUE(FolderExists(root / (name + ".d"))) << name;
        const CopyResult copy = CopyFileSafely(root / name, root / (name + ".d/" + name), false);
        EXPECT_EQ(copy.outcome, CopyOutcome::Copied) << name << ": " << copy.reason;
        EXPECT_EQ(test::ReadFile(root / (name + ".d/" + name)), name);
    }
}

#ifdef _WIN32  // the file system's own lookups, and the \\?\ form: Windows'
TEST(FileSystemTest, WindowsLookupsIgnoreCaseAsTheFileSystemDoes) {
    test::TempFolder root;
    test::WriteFile(root / "Maps\\DM-Deck.unr", "x");
    test::WriteFile(root / "\xD0\x9C\xD0\xB8\xD1\x80.utx", "y");  // "Мир"
    EXPECT_EQ(FindEntryNoCase(root.Path(), "maps"), "Maps");
    EXPECT_EQ(FindEntryNoCase(root / "Maps", "dm-deck.UNR"), "DM-Deck.unr");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "\xD0\xBC\xD0\xB8\xD1\x80.UTX"),
              "\xD0\x9C\xD0\xB8\xD1\x80.utx");  // "мир.UTX"
    EXPECT_EQ(FindEntryNoCase(root.Path(), "missing"), std::nullopt);
    // Wildcards and separators name no single entry.
    for (const char* pattern : {"*", "Map?", "Maps\\DM-Deck.unr", "..", "M<"})
        EXPECT_EQ(FindEntryNoCase(root.Path(), pattern), std::nullopt) << pattern;
    const FolderListing listing(root / "Maps");
    EXPECT_EQ(listing.FindNoCase("DM-DECK.UNR"), "DM-Deck.unr");
    EXPECT_EQ(listing.FindNoCase("DM-Deck"), std::nullopt);
}

// The \\?\ form is given where an absolute path reaches the classic limit, made whole as the
// API would make it; any other path passes as it is.
TEST(FileSystemTest, WindowsLongAbsolutePathsTakeTheLiteralForm) {
    std::wstring deep;
    for (int i = 0; i < 30; ++i)
        deep += L"Folder" + std::to_wstring(i) + L"\\";
    const std::wstring deepSlashes = [&] {
        std::wstring text = deep;
        std::replace(text.begin(), text.end(), L'\\', L'/');
        return text;
    }();
    const struct {
        std::wstring path;
        std::wstring form;
    } cases[] = {
        {L"C:\\Games\\UT\\Maps\\DM-Deck.unr", L"C:\\Games\\UT\\Maps\\DM-Deck.unr"},
        {L"C:\\" + deep + L"Maps", L"\\\\?\\C:\\" + deep + L"Maps"},
        {L"C:/" + deepSlashes + L"Maps/", L"\\\\?\\C:\\" + deep + L"Maps\\"},
        {L"C:\\" + deep + L".\\Extra\\..\\Maps\\\\DM-Deck.unr",
         L"\\\\?\\C:\\" + deep + L"Maps\\DM-Deck.unr"},
        {L"\\\\server\\share\\" + deep + L"Maps", L"\\\\?\\UNC\\server\\share\\" + deep + L"Maps"},
        {L"//server/share/" + deepSlashes + L"Maps",
         L"\\\\?\\UNC\\server\\share\\" + deep + L"Maps"},
        {L"\\\\?\\C:\\" + deep + L"Maps", L"\\\\?\\C:\\" + deep + L"Maps"},
        {L"\\\\.\\C:\\" + deep + L"Maps", L"\\\\.\\C:\\" + deep + L"Maps"},
        {deep + L"Maps", deep + L"Maps"},  // relative: the current folder's business
        {L"\\" + deep + L"Maps", L"\\" + deep + L"Maps"},  // rooted on the current drive
    };
    for (const auto& c : cases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << Utf8FromWide(c.path);
}
#endif

}  // namespace
}  // namespace varnhold
