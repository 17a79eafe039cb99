// The file layer and the catalog on Windows: wide names, "\" between folders, the file
// system's own case-insensitive lookups, paths past the classic limit, and the safe copy with
// its rename by handle, also beside a program that holds the file it would replace.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/content_folder.h"
#include "catalog/transfer.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

using test::ListFolder;
using test::ReadFile;
using test::SetModificationTime;
using test::TempFolder;
using test::WriteFile;

// Names beyond the system's ANSI code page: Greek, Cyrillic, CJK, an emoji (a surrogate pair).
const std::vector<std::string> kUnicodeNames = {
    "\xCE\x9A\xCF\x81\xCE\xAE\xCF\x84\xCE\xB7.unr", "\xD0\x9C\xD0\xB8\xD1\x80.utx",
    "\xE5\x9C\xB0\xE5\x9B\xBE.u", "\xF0\x9F\x8E\xAE-Pack.uax"};

// Reads the last-write time as Unix seconds, or -1 when the attributes can't be read. FILETIME
// counts 100 ns ticks, so dividing by 10,000,000 gives seconds, and subtracting 11644473600, the
// seconds between the FILETIME and Unix epochs, moves the origin. This way 946684800 comes back as
// itself, with any fraction of a second dropped.
long long ModificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0)
        return -1;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    return static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
}

// kPathSeparator is the backslash, and IncludeTrailingSlash adds one only when the path ends in
// neither separator, so a forward slash already there is kept and an empty path becomes a lone
// backslash; ContentFolderFor matches the extension in any case.
TEST(WindowsPaths, BackslashJoinsFoldersAndForwardSlashCounts) {
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(IncludeTrailingSlash("C:\\Games\\UT"), "C:\\Games\\UT\\");
    EXPECT_EQ(IncludeTrailingSlash("C:\\Games\\UT\\"), "C:\\Games\\UT\\");
    EXPECT_EQ(IncludeTrailingSlash("C:/Games/UT/"), "C:/Games/UT/");
    EXPECT_EQ(IncludeTrailingSlash(""), "\\");
    EXPECT_EQ(NamePart("C:\\Games\\UT\\Maps\\DM-Deck.unr"), "DM-Deck.unr");
    EXPECT_EQ(ContentFolderFor("DM-Deck.UNR"), "maps\\");
    EXPECT_EQ(ContentFolderFor("Mod.u"), "system\\");
}

// Each name is written as a file, is not mistaken for a folder, is made into a folder as name.d,
// and is copied into that folder with its bytes intact.
TEST(WindowsFiles, EveryNameWorks) {
    TempFolder root;
    for (const std::string& name : kUnicodeNames) {
        WriteFile(root / name, name);
        EXPECT_TRUE(FileExists(root / name)) << name;
        EXPECT_FALSE(FolderExists(root / name)) << name;
        EXPECT_TRUE(CreateFolder(root / (name + ".d"))) << name;
        EXPECT_TRUE(FolderExists(root / (name + ".d"))) << name;
        const CopyResult copy = CopyFileSafely(root / name, root / (name + ".d\\" + name), false);
        EXPECT_EQ(copy.outcome, CopyOutcome::Copied) << name << ": " << copy.reason;
        EXPECT_EQ(ReadFile(root / (name + ".d\\" + name)), name);
    }
}

TEST(WindowsFiles, LookupsIgnoreCaseAsTheFileSystemDoes) {
    TempFolder root;
    WriteFile(root / "Maps\\DM-Deck.unr", "x");
    WriteFile(root / "\xD0\x9C\xD0\xB8\xD1\x80.utx", "y");  // "Мир"
    // FindEntryNoCase returns the entry's own spelling on disk and folds case for Cyrillic as well
    // as ASCII; a name that matches nothing gives nullopt.
    EXPECT_EQ(FindEntryNoCase(root.Path(), "maps"), "Maps");
    EXPECT_EQ(FindEntryNoCase(root / "Maps", "dm-deck.UNR"), "DM-Deck.unr");
    EXPECT_EQ(FindEntryNoCase(root.Path(), "\xD0\xBC\xD0\xB8\xD1\x80.UTX"),
              "\xD0\x9C\xD0\xB8\xD1\x80.utx");  // "мир.UTX"
    EXPECT_EQ(FindEntryNoCase(root.Path(), "missing"), std::nullopt);
    // Wildcards and separators name no single entry.
    for (const char* pattern : {"*", "Map?", "Maps\\DM-Deck.unr", "..", "M<"})
        EXPECT_EQ(FindEntryNoCase(root.Path(), pattern), std::nullopt) << pattern;
    // FolderListing answers the same lookups for one folder, and a name must match in full, so
    // DM-Deck without its extension finds nothing.
    const FolderListing listing(root / "Maps");
    EXPECT_EQ(listing.FindNoCase("DM-DECK.UNR"), "DM-Deck.unr");
    EXPECT_EQ(listing.FindNoCase("DM-Deck"), std::nullopt);
}

// Without replace, an existing target is reported as DestinationExists and keeps its bytes; the
// folder still lists only target, so no temporary file stayed behind.
TEST(WindowsCopy, WithoutReplacingAnExistingFileStaysAndNoTemporaryIsLeft) {
    TempFolder root;
    WriteFile(root / "source", "new bytes");
    WriteFile(root / "out\\target", "old");
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", false);
    EXPECT_EQ(copy.outcome, CopyOutcome::DestinationExists);
    EXPECT_EQ(ReadFile(root / "out\\target"), "old");
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

TEST(WindowsCopy, ReplacingKeepsTheModificationTimeAndShowsTheFile) {
    TempFolder root;
    WriteFile(root / "source", std::string(3 << 20, 'u'));  // larger than one buffer
    // 946684800 is in Unix seconds, and the copy must carry the source's time rather than the time
    // of copying.
    SetModificationTime(root / "source", 946684800);        // 2000-01-01
    WriteFile(root / "out\\target", "old");
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", true);
    ASSERT_EQ(copy.outcome, CopyOutcome::Copied) << copy.reason;
    EXPECT_EQ(ReadFile(root / "out\\target"), std::string(3 << 20, 'u'));
    EXPECT_EQ(ModificationTime(root / "out\\target"), 946684800);
    const DWORD attributes = ::GetFileAttributesA((root / "out\\target").c_str());
    // The replaced file must not be left with FILE_ATTRIBUTE_HIDDEN set.
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

TEST(WindowsCopy, AReadOnlyFileInTheWayIsNotReplaced) {
    TempFolder root;
    WriteFile(root / "source", "new");
    WriteFile(root / "out\\target", "old");
    // With the read-only attribute set, the copy fails with that reason rather than clearing the
    // attribute, and the target keeps old.
    ASSERT_NE(::SetFileAttributesA((root / "out\\target").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", true);
    EXPECT_EQ(copy.outcome, CopyOutcome::Failed);
    EXPECT_EQ(copy.reason, "the file in the way is read-only");
    EXPECT_EQ(ReadFile(root / "out\\target"), "old");
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

// Another program holding the file a copy would replace, as the game holds a map while it
// runs: sharing nothing, or letting others read it but not delete or replace it. The reason
// says so, the file keeps its bytes and no temporary file is left, for a copy on its own and
// for an install of a cached file.
TEST(WindowsCopy, AFileAnotherProgramHoldsIsLeftAndTheReasonSaysSo) {
    // Both the bare copy and the install must give this exact reason.
    const std::string inUse = "the file is in use by another program (is the game running?)";
    for (const char* mode : {"alone", "reading"}) {
        SCOPED_TRACE(mode);
        TempFolder root;
        WriteFile(root / "Cache\\K.uxx", "new");
        WriteFile(root / "Maps\\DM-Deck.unr", "old");
        {
            // The helper program opens the file in the given sharing mode and prints held once it
            // has it, so reading that line first means the copy never runs before the file is
            // held.
            test::StartedProgram holder("varnhold_hold_file.exe",
                                        {mode, root / "Maps\\DM-Deck.unr"});
            ASSERT_EQ(holder.ReadLine(), "held");
            const CopyResult copy =
                CopyFileSafely(root / "Cache\\K.uxx", root / "Maps\\DM-Deck.unr", true);
            EXPECT_EQ(copy.outcome, CopyOutcome::Failed);
            EXPECT_EQ(copy.reason, inUse);
            // The install through TransferCachedFile, with a callback that answers true to any
            // name, fails with the same reason as the bare copy.
            const TransferResult install =
                TransferCachedFile("DM-Deck.unr", root / "Cache\\K.uxx", root.Path(), false,
                                   [](const std::string&) { return true; });
            EXPECT_EQ(install.status, TransferStatus::Failed);
            EXPECT_EQ(install.reason, inUse);
            EXPECT_EQ(ListFolder(root / "Maps"), "DM-Deck.unr");
        }
        // After the block the holder has ended, and the target still has its old bytes, with only
        // the one file in the folder.
        EXPECT_EQ(ReadFile(root / "Maps\\DM-Deck.unr"), "old");
        EXPECT_EQ(ListFolder(root / "Maps"), "DM-Deck.unr");
    }
}

// The \\?\ form is given where an absolute path reaches the classic limit, made whole as the
// API would make it; any other path passes as it is.
TEST(WindowsPaths, LongAbsolutePathsTakeTheLiteralForm) {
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

// One row of the fault table: what labels the row in failure messages, and reason is the exact
// text the copy must report.
struct CopyFault {
    const char* what;
    const char* source;       // relative to the test folder
    const char* destination;  // relative to the test folder
    bool replace;
    const char* reason;
};

class WindowsCopyFaults : public testing::TestWithParam<CopyFault> {};

TEST_P(WindowsCopyFaults, FailWithAReasonAndChangeNothing) {
    TempFolder root;
    WriteFile(root / "source", "bytes");
    WriteFile(root / "out\\kept", "old");
    test::MakeFolders(root / "out\\folder");
    // Listing out before the copy lets the check below catch any temporary file left behind.
    const std::string before = ListFolder(root / "out");
    const CopyResult copy =
        CopyFileSafely(root / GetParam().source, root / GetParam().destination, GetParam().replace);
    EXPECT_EQ(copy.outcome, CopyOutcome::Failed) << GetParam().what;
    EXPECT_EQ(copy.reason, GetParam().reason) << GetParam().what;
    // A failure also carries a nonzero system error code.
    EXPECT_NE(copy.error, 0) << GetParam().what;
    EXPECT_EQ(ListFolder(root / "out"), before) << GetParam().what;
    EXPECT_EQ(ReadFile(root / "out\\kept"), "old");
}

// Five rows cover a source that is missing or is a folder, and a destination that is a folder, has
// a missing parent or ends in a separator; the rows are named Row0 to Row4 because test names
// can't hold the spaces in what.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCopyFaults,
    testing::Values(
        CopyFault{"missing source", "gone", "out\\new", false, "the stored file is missing"},
        CopyFault{"source is a folder", "out", "out\\new", false, "the stored file is a folder"},
        CopyFault{"destination is a folder", "source", "out\\folder", true,
                  "the destination is a folder"},
        CopyFault{"folder missing", "source", "out\\none\\new", false, "the folder does not exist"},
        CopyFault{"name ends in a separator", "source", "out\\", true,
                  "the destination is a folder"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// The cache folder and its index are named in capitals and in mixed case, so both must be found
// without matching case.
TEST(WindowsCatalog, FindsTheCacheInAnyCaseAndCopiesWithBackslashes) {
    TempFolder game;
    WriteFile(game / "CACHE\\Cache.INI",
              "[Cache]\r\nA1=DM-Deck.unr\r\nB2=" + kUnicodeNames[0] + "\r\nC3=Missing.u\r\n");
    WriteFile(game / "CACHE\\a1.UXX", "deck");
    WriteFile(game / "CACHE\\B2.uxx", "unicode");
    test::MakeFolders(game / "Maps");

    const std::string cacheDir = CacheFolderOf(game.Path());
    // CacheFolderOf returns the folder's spelling on disk with a trailing backslash.
    EXPECT_EQ(cacheDir, game / "CACHE\\");
    const CacheCatalog catalog = ReadCacheCatalog(CacheIndexOf(cacheDir), cacheDir);
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].FileName, "DM-Deck.unr");
    // The file system finds "A1.uxx" as "a1.UXX" itself: the path may keep the index's case.
    EXPECT_EQ(ReadFile(std::string(catalog[0].StoredPath)), "deck");
    EXPECT_EQ(catalog[1].FileName, kUnicodeNames[0]);

    // Both entries end in .unr and are copied into Maps, the Unicode name included, with a
    // callback that answers false.
    for (const CacheEntry& entry : catalog) {
        const TransferResult result =
            TransferCachedFile(std::string(entry.FileName), std::string(entry.StoredPath),
                               game.Path(), false, [](const std::string&) { return false; });
        EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
    }
    EXPECT_EQ(ReadFile(game / "Maps\\DM-Deck.unr"), "deck");
    EXPECT_EQ(ReadFile(game / ("Maps\\" + kUnicodeNames[0])), "unicode");
}

TEST(WindowsCatalog, KeysThatWouldLeaveTheCacheNameNoStoredFile) {
    TempFolder game;
    WriteFile(game / "Cache\\cache.ini",
              "[Cache]\r\n..\\Outside=Out.unr\r\n../Outside=Out2.unr\r\nC:Outside=Out3.unr\r\n");
    // Joined to the cache folder, the keys ..\Outside and ../Outside would climb to the game
    // folder, where this Outside.uxx exists.
    WriteFile(game / "Outside.uxx", "not in the cache");
    // Cache\C exists so that Cache\C:Outside.uxx, which NTFS reads as a stream of the file C,
    // would resolve too; the catalog must still come out empty.
    WriteFile(game / "Cache\\C", "");
    const std::string cacheDir = CacheFolderOf(game.Path());
    EXPECT_TRUE(ReadCacheCatalog(CacheIndexOf(cacheDir), cacheDir).empty());
}

}  // namespace
}  // namespace varnhold
