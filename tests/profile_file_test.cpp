#include "platform/profile/profile_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string bytes;
    std::string utf8;
};

class DecodeProfileTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeProfileTextTest, GivesUtf8) {
    EXPECT_EQ(DecodeProfileText(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeProfileTextTest,
    testing::Values(DecodeCase{"plain", "plain"},
                    DecodeCase{"\xEF\xBB\xBF"
                               "a\xC3\xA9",
                               "a\xC3\xA9"},  // UTF-8 mark dropped
                    DecodeCase{"\xFF\xFE"
                               "a\0\xE9\0"s,
                               "a\xC3\xA9"},  // UTF-16 LE
                    DecodeCase{"\xFE\xFF"
                               "\0a\0\xE9"s,
                               "a\xC3\xA9"},  // UTF-16 BE
                    DecodeCase{"\xFF\xFE"
                               "=\xD8\x00\xDE"s,
                               "\xF0\x9F\x98\x80"},  // surrogate pair
                    DecodeCase{"\xFF\xFE"
                               "\x00\xD8"
                               "a\0"s,
                               "\xEF\xBF\xBD"
                               "a"},  // lone surrogate
                    DecodeCase{"\xFF\xFE"
                               "a\0b"s,
                               "a"},  // odd last byte
                    DecodeCase{"\x80\x81\x9F\xA0\xFF",
                               "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF"},
                    DecodeCase{"\xC3\xA9\xC3", "\xC3\xA9\xC3\x83"},               // cut sequence
                    DecodeCase{"\xC0\xAF", "\xC3\x80\xC2\xAF"},                   // overlong form
                    DecodeCase{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}),  // UTF-8 surrogate
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProfileFileTest, ValuesAndKeysComeFromTheFirstSectionOfThatName) {
    const ProfileFile file = ProfileFile::Parse(
        "[Other]\nAAA=other\n[cache]\nAAA=first\nbbb=two\naaa=again\n[CACHE]\nCCC=late\n");
    EXPECT_EQ(file.ReadSection("Cache"), (std::vector<std::string>{"AAA", "bbb"}));
    EXPECT_EQ(file.ReadString("Cache", "aAa", "none"), "first");
    EXPECT_EQ(file.ReadString("CACHE", "BBB", "none"), "two");
    EXPECT_EQ(file.ReadString("Cache", "CCC", "none"), "none");
    EXPECT_EQ(file.ReadString("Other", "AAA", ""), "other");
    EXPECT_EQ(file.ReadString("Missing", "AAA", "fallback"), "fallback");
}

// A reader that only walks the entries gives the key tables back; every question is still
// answered as before, by the same rules (any case, the first line of a key, the first section).
TEST(ProfileFileTest, KeysAreFoundAsBeforeOnceTheKeyTablesAreDropped) {
    ProfileFile file = ProfileFile::Parse(
        "[Other]\nAAA=other\n[cache]\nAAA=first\nbbb=two\naaa=again\n[CACHE]\nCCC=late\n"
        "[Empty]\n\xC3\x89t\xC3\xA9\n[Accents]\n\xC3\x89t\xC3\xA9=A.unr\n");
    file.DropKeyIndexes();
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"Cache", "aAa", "first"},
                 {"CACHE", "BBB", "two"},
                 {"Cache", "CCC", "none"},
                 {"Other", "AAA", "other"},
                 {"Missing", "AAA", "none"},
                 {"Empty", "X", "none"},
                 {"Accents", "\xC3\xA9T\xC3\x89", "A.unr"}};
    for (const auto& c : cases)
        EXPECT_EQ(file.ReadString(c.section, c.key, "none"), c.value) << c.section << " " << c.key;
    EXPECT_EQ(file.ReadSection("Cache"), (std::vector<std::string>{"AAA", "bbb"}));
}

TEST(ProfileFileTest, KeysCompareWithoutRegardToCaseBeyondAscii) {
    const ProfileFile file =
        ProfileFile::Parse("[Cache]\n\xC3\x89t\xC3\xA9=A.unr\n\xC3\xA9T\xC3\x89=B.unr\n");
    ASSERT_EQ(file.SectionEntries("Cache").size(), 1u);
    EXPECT_EQ(file.SectionEntries("Cache")[0].value, "A.unr");
}

TEST(ProfileFileTest, ANulByteIsKeptAsACharacter) {
    const ProfileFile file = ProfileFile::Parse("[Cache]\nA\0B=x\0y\n"s);
    ASSERT_EQ(file.SectionEntries("Cache").size(), 1u);
    EXPECT_EQ(file.SectionEntries("Cache")[0].key, "A\0B"s);
    EXPECT_EQ(file.SectionEntries("Cache")[0].value, "x\0y"s);
}

TEST(ProfileFileTest, MissingFileReadsAsEmpty) {
    test::TempFolder folder;
    EXPECT_TRUE(ProfileFile::Read(folder / "nothing.ini").SectionEntries("Cache").empty());
    EXPECT_TRUE(ProfileFile::Read(folder.Path()).SectionEntries("Cache").empty());  // a folder
}

TEST(ProfileFileTest, ManyKeysAllComeThroughInOrder) {
    std::string text = "[Cache]\r\n";
    constexpr int kKeys = 200000;
    for (int i = 0; i < kKeys; ++i)
        text += "K" + std::to_string(i) + "=F" + std::to_string(i) + ".unr\r\n";
    const ProfileFile file = ProfileFile::Parse(text);
    const auto& entries = file.SectionEntries("Cache");
    ASSERT_EQ(entries.size(), static_cast<size_t>(kKeys));
    EXPECT_EQ(entries[0].key, "K0");
    EXPECT_EQ(entries[kKeys - 1].value, "F" + std::to_string(kKeys - 1) + ".unr");
    EXPECT_EQ(file.ReadString("Cache", "k123456", ""), "F123456.unr");
}

// Keys are matched against those before them some lines late (the key table is read ahead):
// a repeat is caught however near or far it comes, and the order of the rest stays.
TEST(ProfileFileTest, ARepeatedKeyCountsOnceAtAnyDistance) {
    for (const int distance : {1, 2, 7, 8, 9, 16, 17, 100}) {
        std::string text = "[Cache]\nRepeated=first\n";
        std::vector<std::string> expected{"Repeated"};
        for (int i = 1; i < distance; ++i) {
            text += "K" + std::to_string(i) + "=v\n";
            expected.push_back("K" + std::to_string(i));
        }
        text += "rEPEATED=second\nLast=v\n";
        expected.push_back("Last");
        const ProfileFile file = ProfileFile::Parse(text);
        EXPECT_EQ(file.ReadSection("Cache"), expected) << "repeated " << distance << " lines on";
        EXPECT_EQ(file.ReadString("Cache", "REPEATED", ""), "first") << distance;
    }
}

// Keys are hashed eight bytes at a time, folded as they go: a key comes back once in any case
// whatever its length, the bytes beside A and Z ("@", "[", "`", "{") are no letters, and a key
// folded through Unicode lands where its ASCII twin does.
TEST(ProfileFileTest, KeysOfEveryLengthMatchInAnyCaseAndOnlyThen) {
    for (size_t length = 1; length <= 20; ++length) {
        std::string key;
        for (size_t i = 0; i < length; ++i)
            key += "aZ@[`{m9"[i % 8];
        std::string other = key;
        for (char& c : other) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        }
        std::string notLetters = key;
        std::replace(notLetters.begin(), notLetters.end(), '@', '`');
        std::replace(notLetters.begin(), notLetters.end(), '[', '{');
        const ProfileFile file = ProfileFile::Parse("[Cache]\n" + key + "=first\n" + other +
                                                    "=again\n" + notLetters + "=apart\n");
        SCOPED_TRACE(key);
        EXPECT_EQ(file.ReadString("Cache", other, ""), "first");
        const size_t apart = notLetters == key ? 0 : 1;
        EXPECT_EQ(file.SectionEntries("Cache").size(), 1 + apart);
    }
#ifndef _WIN32
    // Linux folds as Unicode does in full: the Kelvin sign is a "k" there (not on Windows).
    const ProfileFile file = ProfileFile::Parse("[Cache]\nKEY=first\n\u212Aey=again\n");
    EXPECT_EQ(file.SectionEntries("Cache").size(), 1u);
    EXPECT_EQ(file.ReadString("Cache", "\u212AEY", ""), "first");
#endif
}

TEST(ProfileFileTest, AHugeLineIsOneValue) {
    const std::string value(10 * 1024 * 1024, 'v');
    const ProfileFile file = ProfileFile::Parse("[Cache]\nKEY=" + value + "\nNEXT=n\n");
    EXPECT_EQ(file.ReadString("Cache", "KEY", ""), value);
    EXPECT_EQ(file.ReadString("Cache", "NEXT", ""), "n");
}

}  // namespace
}  // namespace varnhold
