/*
 * Checks that ContentFolderFor chooses a game folder from a name's extension, matched regardless
 * of case and taken only from the last dot after the last separator, and that ExtensionOf finds
 * that extension. Unknown or longer extensions, a trailing space, and a backslash, slash or colon
 * after the dot all give an empty folder, and so do names without a dot.
 */
#include "catalog/content_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/files/file_system.h"
#include "tests/support/fixture_game.h"

namespace varnhold {
namespace {

struct Route {
    const char* name;
    const char* folder;
};

class ContentFolderForTest : public testing::TestWithParam<Route> {};

TEST_P(ContentFolderForTest, RoutesByTheLastExtension) {
    // The table is written with "/"; the system's own separator ends the folder.
    std::string folder = GetParam().folder;
    // Expected folders are written with "/". Replacing it with kPathSeparator lets one table hold
    // on either system, where the separator ends each folder.
    std::replace(folder.begin(), folder.end(), '/', kPathSeparator);
    EXPECT_EQ(ContentFolderFor(test::UnrealTournamentRouting(), GetParam().name), folder)
        << GetParam().name;
}

// ".unr", which is nothing but an extension, still routes to maps/. "Botpack.int" and
// "0123ABCD.uxx" have no folder.
INSTANTIATE_TEST_SUITE_P(Table, ContentFolderForTest,
                         testing::Values(Route{"DM-Deck.UNR", "maps/"},
                                         Route{"Skins.utx", "textures/"},
                                         Route{"Song.umr", "music/"}, Route{"Song.umx", "music/"},
                                         Route{"Shot.uax", "sounds/"}, Route{"Mod.u", "system/"},
                                         Route{"Pack.new.u", "system/"},
                                         Route{"CTF-Face][.unr", "maps/"}, Route{"Botpack.int", ""},
                                         Route{"Readme.txt", ""}, Route{"0123ABCD.uxx", ""},
                                         Route{"NoDot", ""}, Route{"", ""}, Route{"Mod.u ", ""},
                                         Route{"Mod.unrx", ""}, Route{"Maps.unr\\Readme", ""},
                                         Route{"maps.unr/Readme", ""}, Route{"C.unr:stream", ""},
                                         Route{"dir\\Pack.U", "system/"}, Route{".unr", "maps/"}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// A dot that comes before a backslash or colon does not count. A trailing dot on its own is the
// extension ".".
TEST(ExtensionOfTest, FromTheLastDotAfterTheLastSeparator) {
    EXPECT_EQ(ExtensionOf("Pack.new.u"), ".u");
    EXPECT_EQ(ExtensionOf("a.b\\c"), "");
    EXPECT_EQ(ExtensionOf("a.b:c"), "");
    EXPECT_EQ(ExtensionOf("trailing."), ".");
}

}  // namespace
}  // namespace varnhold
