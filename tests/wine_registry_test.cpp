/*
 * Tests the reader of Wine's text registry files and the game-folder lookup built on it.
 * WineRegistryFile::Parse turns text into keys and typed values, Load does the same from a path,
 * and Value and HasKey look names up; GameFolderValueFrom then picks a game's Folder value from a
 * parsed file. Conformance cases come from folders on disk and are checked against expected.json,
 * read by a small JSON reader kept here. Most other tests build small files in memory through
 * ParseOne, which also checks that the line after the value under test still parses. The last
 * tests feed cut, random and megabyte-sized text to show that parsing finishes.
 */
#include "platform/registry/wine_registry.h"
#include "game/game_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/registry/registry_error.h"
#include "tests/support/conformance.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// Every in-memory file starts with exactly this line; TextWithoutHeaderHoldsNothing shows that any
// other first line leaves the file empty.
constexpr std::string_view kHeader = "WINE REGISTRY Version 2\n";
// Inside a key line, backslashes are doubled as Wine writes them; lookups use single ones.
constexpr std::string_view kPlainKey =
    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1797153157\n";
// The same key under Wow6432Node. GameFolderValueFrom tries it before kPlainKey, whatever their
// order in the file.
constexpr std::string_view kWowKey =
    "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n";

// --- expected.json: a flat object of objects of strings --------------------------------------

class TinyJson {
public:
    // Holds a view, not a copy, so the text must outlive the reader. The conformance test meets
    // this by calling ReadTable in the same expression that creates the temporary text.
    explicit TinyJson(std::string_view text) : s_(text) {}

    // Reads {"name": {"field": "text", ...}, ...}. An empty outer object is allowed, but each
    // inner one needs a field, because ReadString demands a quote. A repeated folder name merges
    // into one inner map, and a repeated field keeps its last text. Text after the final brace is
    // not checked.
    std::map<std::string, std::map<std::string, std::string>> ReadTable() {
        std::map<std::string, std::map<std::string, std::string>> table;
        Expect('{');
        if (Peek() == '}')
            return table;
        do {
            const std::string folder = ReadString();
            Expect(':');
            Expect('{');
            auto& fields = table[folder];
            do {
                const std::string field = ReadString();
                Expect(':');
                fields[field] = ReadString();
            } while (TryTake(','));
            Expect('}');
        } while (TryTake(','));
        Expect('}');
        return table;
    }

private:
    // Skips whitespace and returns the next character without taking it. At the end of the text it
    // throws, so a caller wanting more input fails loudly instead of reading past s_.
    char Peek() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
        if (i_ == s_.size())
            throw std::runtime_error("expected.json ends early");
        return s_[i_];
    }
    bool TryTake(char c) {
        if (Peek() != c)
            return false;
        ++i_;
        return true;
    }
    void Expect(char c) {
        if (!TryTake(c))
            throw std::runtime_error(std::string("expected.json: wanted ") + c);
    }
    std::string ReadString() {
        Expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                c = s_[i_++];
                if (c == 'n')
                    c = '\n';
                if (c == 't')
                    c = '\t';
                if (c == 'u')
                    throw std::runtime_error("expected.json: \\u is not handled");
            }
            out += c;
        }
        Expect('"');
        return out;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// What GameFolderValueFrom gives, or "error: MESSAGE" when it raises.
std::string FolderOrError(const WineRegistryFile& file) {
    try {
        return GameFolderValueFrom(file, test::UnrealTournament());
    } catch (const RegistryError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(WineRegistryConformance, EveryFolderGivesTheExpectedValue) {
    const auto table =
        TinyJson(test::ReadFile(test::ConformanceRegistryFolder() + "/expected.json")).ReadTable();
    // Each subfolder of the conformance folder is one case. Requiring at least 11 keeps an empty
    // or wrong folder from passing with nothing checked.
    std::set<std::string> folders;
    for (const auto& entry :
         std::filesystem::directory_iterator(test::ConformanceRegistryFolder())) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }
    ASSERT_GE(folders.size(), 11u);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const auto expected = table.find(folder);
        ASSERT_NE(expected, table.end()) << "no expected.json entry";
        const auto& fields = expected->second;
        // Each entry holds exactly one field. at() throws if that field is neither "error" nor
        // "folder".
        ASSERT_EQ(fields.size(), 1u);
        const std::string want =
            fields.count("error") ? "error: " + fields.at("error") : fields.at("folder");
        const std::optional<WineRegistryFile> file = WineRegistryFile::Load(
            test::ConformanceRegistryFolder() + "/" + folder + "/system.reg");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(FolderOrError(*file), want);
    }
    // Each folder was found in the table, so equal sizes mean the table names no case that is
    // absent on disk.
    EXPECT_EQ(table.size(), folders.size());
}

TEST(WineRegistryConformance, UserRegistryIsNotRead) {
    // hkcu_only has the value in user.reg only; that one must parse fine, yet not count.
    const auto user =
        WineRegistryFile::Load(test::ConformanceRegistryFolder() + "/hkcu_only/user.reg");
    ASSERT_TRUE(user.has_value());
    // Loaded directly, user.reg yields the value. Any case that leaves the value out of system.reg
    // therefore shows that the conformance run does not look in user.reg.
    EXPECT_EQ(GameFolderValueFrom(*user, test::UnrealTournament()), "C:\\UnrealTournament");
}

TEST(WineRegistryConformance, FullPrefixHoldsItsValues) {
    const auto file =
        WineRegistryFile::Load(test::ConformanceRegistryFolder() + "/full_prefix/system.reg");
    ASSERT_TRUE(file.has_value());

    // An empty value name asks for the key's default value. Text comes back as UTF-16.
    const auto chm = file->Value("Software\\Classes\\.chm", "");
    ASSERT_TRUE(chm.has_value());
    EXPECT_EQ(chm->text, u"chm.file");

    const auto filterData = file->Value(
        "Software\\Classes\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
        "{1B544C20-FD0B-11CE-8C63-00AA0044B51E}",
        "FilterData");
    ASSERT_TRUE(filterData.has_value());
    EXPECT_EQ(filterData->kind, RegistryValue::Kind::Hex);
    EXPECT_EQ(filterData->type, 3u);
    // Index 19 ends the first line and 96 is the fifth line's second byte, so the first four lines
    // hold 95 bytes in all. Checks at both ends and beside the line joins show that no byte is
    // lost or doubled at a continuation.
    ASSERT_EQ(filterData->data.size(), 160u);  // seven lines joined by "\"
    EXPECT_EQ(filterData->data[0], 0x02);
    EXPECT_EQ(filterData->data[19], 0x33);  // last byte of the first line
    EXPECT_EQ(filterData->data[96], 0x83);  // second byte of the fifth line
    EXPECT_EQ(filterData->data[97], 0xeb);
    EXPECT_EQ(filterData->data[159], 0x00);

    const auto link =
        file->Value("Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                    "lucida sans unicode");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->kind, RegistryValue::Kind::OtherString);
    // Type 7 keeps its embedded NULs in text. The 27 units compared are 25 characters, a NUL and
    // the first letter of the next string.
    EXPECT_EQ(link->type, 7u);
    EXPECT_EQ(link->text.substr(0, 27), std::u16string(u"MSGOTHIC.TTC,MS UI Gothic\0M", 27));

    // Key lookup ignores letter case, and * is an ordinary path part.
    EXPECT_TRUE(file->HasKey("SOFTWARE\\classes\\*\\shellex\\ContextMenuHandlers"));
    EXPECT_FALSE(file->HasKey("Software\\Classes\\.chm\\missing"));
}

// --- one value in a small file ---------------------------------------------------------------

std::optional<RegistryValue> ParseOne(std::string_view dataText) {
    // The value under test sits between a key line and another value. A parser that swallows too
    // much on bad data then fails the Next check.
    const std::string file =
        std::string(kHeader) + "[K] 1\n\"V\"=" + std::string(dataText) + "\n\"Next\"=\"ok\"\n";
    const WineRegistryFile parsed = WineRegistryFile::Parse(file);
    // Whatever the value was, the line after it must still be read.
    EXPECT_TRUE(parsed.Value("K", "Next").has_value()) << dataText;
    return parsed.Value("K", "V");
}

struct EscapeCase {
    std::string_view data;
    std::u16string text;
};

TEST(WineRegistryParse, EscapesInsideQuotes) {
    // \x takes one to four hex digits and stops at the first non-hex character; with no digit it
    // leaves a plain x. Octal digits run until a non-octal one, so \18 gives \1 and then 8. Any
    // other escaped character stands for itself. Raw UTF-8 is decoded, and bytes that are not
    // UTF-8 become U+FFFD.
    const EscapeCase cases[] = {
        {R"("C:\\Games\\UT")", u"C:\\Games\\UT"},
        {R"("say \"hi\"")", u"say \"hi\""},
        {R"("a\nb\rc\td")", u"a\nb\rc\td"},
        {R"("\a\b\e\f\v")", u"\a\b\x1b\f\v"},
        {R"("Caf\x00e9")", u"Café"},
        {R"("\x00c9t\xe9")", u"Été"},
        {R"("\xc9z")", u"Éz"},    // fewer than four digits when no digit follows
        {R"("\x00c9f")", u"Éf"},  // four digits at most
        {R"("\x263a")", u"\u263a"},
        {R"("\xd83d\xde00")", u"\U0001F600"},  // surrogates come as two code units
        {R"("\xq")", u"xq"},                   // no digit: a plain x
        {R"("\101\60\0")", std::u16string(u"A0\0", 3)},
        {R"("\18")",
         u"\x01"
         u"8"},  // octal stops at a non-octal digit
        {R"("\q\[\]")", u"q[]"},
        {"\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", u"Café € \U0001F600"},
        {"\"\\\xc3\xa9\"", u"é"},  // an escaped multi-byte character
        {"\"a\xff"
         "b\xc3\"",
         u"a\uFFFDb\uFFFD"},  // bytes that are not UTF-8
        {R"("")", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const auto value = ParseOne(c.data);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->kind, RegistryValue::Kind::String);
        EXPECT_EQ(value->text, c.text);
        // Stored as Wine keeps it: UTF-16LE with a closing NUL.
        ASSERT_EQ(value->data.size(), c.text.size() * 2 + 2);
        for (size_t i = 0; i < c.text.size(); ++i) {
            // Low byte first: for é, which is U+00E9, the data holds 0xE9 and then 0x00.
            EXPECT_EQ(value->data[2 * i] | (value->data[2 * i + 1] << 8), c.text[i]);
        }
    }
}

struct DataCase {
    std::string_view data;
    RegistryValue::Kind kind;
    uint32_t type;
    std::vector<uint8_t> bytes;
    std::u16string text;
};

TEST(WineRegistryParse, DataForms) {
    using K = RegistryValue::Kind;
    // dword takes up to eight hex digits into four little-endian bytes: 12345678 stores 78 56 34
    // 12, and dword:1 is padded with zeros. The number in hex(...) is the type written in hex, so
    // hex(b) is type 11. hex(1) and hex(2) also decode their bytes as UTF-16LE text and drop an
    // odd last byte. str(N) gives text of type N, and plain quotes or str: give type 1.
    const DataCase cases[] = {
        {"dword:000000ff", K::Dword, 4, {0xff, 0, 0, 0}, u""},
        {"dword:12345678", K::Dword, 4, {0x78, 0x56, 0x34, 0x12}, u""},
        {"dword:1", K::Dword, 4, {1, 0, 0, 0}, u""},
        {"hex:01,ab,FF", K::Hex, 3, {0x01, 0xab, 0xff}, u""},
        {"hex:", K::Hex, 3, {}, u""},
        {"hex(7):41,00,00,00,00,00", K::Hex, 7, {0x41, 0, 0, 0, 0, 0}, u""},
        {"hex(b):01,00,00,00,00,00,00,00", K::Hex, 11, {1, 0, 0, 0, 0, 0, 0, 0}, u""},
        {"hex(2):43,00,3a,00,00,00",
         K::ExpandString,
         2,
         {0x43, 0, 0x3a, 0, 0, 0},
         std::u16string(u"C:\0", 3)},
        {"hex(1):e9,00,41", K::String, 1, {0xe9, 0, 0x41}, u"é"},  // odd last byte dropped
        {"hex(2):", K::ExpandString, 2, {}, u""},
        {R"(str(2):"%SystemDrive%\\UT")", K::ExpandString, 2, {}, u"%SystemDrive%\\UT"},
        {R"(str(7):"a\0b\0")", K::OtherString, 7, {}, std::u16string(u"a\0b\0", 4)},
        {R"(str:"plain")", K::String, 1, {}, u"plain"},
        {R"(str(1):"one")", K::String, 1, {}, u"one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const auto value = ParseOne(c.data);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->kind, c.kind);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->text, c.text);
        // EscapesInsideQuotes covers the byte layout of quoted data, so here only unquoted forms
        // compare bytes.
        if (c.data.find('"') == std::string_view::npos) {
            EXPECT_EQ(value->data, c.bytes);  // quoted text's bytes are checked with the escapes
        }
    }
}

TEST(WineRegistryParse, HexListGoesOnAfterBackslash) {
    // A backslash at the end of a hex line continues the list on the next line. Leading spaces and
    // a CRLF ending are allowed, and After shows the list ends with its last line.
    const std::string file = std::string(kHeader) +
                             "[K] 1\n"
                             "\"Long\"=hex:01,02,\\\n"
                             "  03,04,\\\r\n"
                             "  05\n"
                             "\"After\"=dword:00000007\n";
    const auto parsed = WineRegistryFile::Parse(file);
    const auto value = parsed.Value("K", "Long");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    const auto after = parsed.Value("K", "After");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->data, (std::vector<uint8_t>{7, 0, 0, 0}));
}

TEST(WineRegistryParse, NamesIgnoreLetterCase) {
    const std::string file = std::string(kHeader) +
                             "[Software\\\\UnReal\\\\Caf\xc3\xa9] 1\n"
                             "\"FoLdEr\"=\"x\"\n"
                             "\"\xc3\x89t\xc3\xa9\"=\"summer\"\n";
    const auto parsed = WineRegistryFile::Parse(file);
    // Lookups fold letter case beyond ASCII too and ignore separators at either end or doubled;
    // value names fold case the same way.
    for (const std::string_view key :
         {"software\\unreal\\café", "SOFTWARE\\UNREAL\\CAFÉ", "\\Software\\\\UnReal\\Café\\"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(parsed.HasKey(key));
        const auto folder = parsed.Value(key, "folder");
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->text, u"x");
        EXPECT_TRUE(parsed.Value(key, "ÉTÉ").has_value());
    }
    // Accents are not folded, and a shorter value name does not match by prefix.
    EXPECT_FALSE(parsed.HasKey("Software\\UnReal\\Cafe"));
    EXPECT_FALSE(parsed.Value("software\\unreal\\café", "folde").has_value());
}

// Plain key lines are passed over without the full reading; every way of writing a path must
// still name the same key, and a line the short way cannot read is read in full.
TEST(WineRegistryParse, AKeyIsFoundHoweverItsPathIsWritten) {
    struct Case {
        const char* what;
        std::string keyLine;
        std::string lookup;
    };
    // Every line here must give the key named by lookup, whether it has doubled separators, an
    // escaped letter, an escaped closing bracket or a capital beyond ASCII.
    const std::vector<Case> cases = {
        {"plain", "[Software\\\\Game] 1", "software\\game"},
        {"separators doubled, before and after", "[\\\\Software\\\\\\\\Game\\\\] 1",
         "Software\\Game"},
        {"an escaped letter", "[Soft\\x0077are\\\\Game] 1", "Software\\GAME"},
        {"an escaped bracket", "[Soft\\]ware\\\\Game] 1", "Soft]ware\\Game"},
        {"a letter beyond ASCII", "[Software\\\\Gam\xC3\x89] 1", "software\\gam\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file =
            std::string(kHeader) + c.keyLine + "\n\"Path\"=\"C:\\\\hex\\\\\"\n\"Folder\"=\"x\"\n";
        const auto parsed = WineRegistryFile::Parse(file);
        EXPECT_TRUE(parsed.HasKey(c.lookup));
        const auto folder = parsed.Value(c.lookup, "Folder");
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->text, u"x");
        // A letter added to the lookup must miss, so the match covers the whole path and not a
        // prefix.
        EXPECT_FALSE(parsed.HasKey(c.lookup + "X"));
    }
}

// [k] repeats K in other letter case and adds to the same key: v replaces V, while the default
// value from the first block stays.
TEST(WineRegistryParse, DefaultValueAndDuplicates) {
    const std::string file = std::string(kHeader) +
                             "[K] 1\n"
                             "@=\"default\"\n"
                             "\"V\"=\"first\"\n"
                             "[Other] 1\n"
                             "\"V\"=\"other\"\n"
                             "[k] 2\n"  // the same key again, in other letter case
                             "\"v\"=\"second\"\n";
    const auto parsed = WineRegistryFile::Parse(file);
    const auto byDefault = parsed.Value("K", "");
    ASSERT_TRUE(byDefault.has_value());
    EXPECT_EQ(byDefault->text, u"default");
    const auto v = parsed.Value("K", "V");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text, u"second");
    EXPECT_EQ(parsed.Value("Other", "V")->text, u"other");
    // Other has no @ line, so its default value is absent rather than empty.
    EXPECT_FALSE(parsed.Value("Other", "").has_value());
}

TEST(WineRegistryParse, LinesAroundValues) {
    const std::string file =
        "WINE REGISTRY Version 2\r\n"
        ";; All keys relative to REGISTRY\\\\Machine\r\n"
        "\"Orphan\"=\"before any key\"\r\n"
        "#arch=win64\r\n"
        "[Good] 1797153157\r\n"
        "#time=1dd8ae218fd5a16\r\n"
        "   \"Indented\" = \"yes\"\r\n"
        "#link\r\n"
        ";; \"Comment\"=\"no\"\r\n"
        "[Broken\\\\Key 1\r\n"  // no closing bracket: what follows belongs to no key
        "\"Lost\"=\"no\"\r\n"
        "[]\r\n"
        "\"Root\"=\"hive\"";  // last line without a line end
    // A value before any key is dropped, and lines starting with # or ;; are skipped. Spaces
    // around = are allowed, and CRLF endings are trimmed. A key line without ] leaves what follows
    // under no key until the next key line. [] names the hive root, reached with an empty path,
    // and a last line without a line end is still read.
    const auto parsed = WineRegistryFile::Parse(file);
    const auto indented = parsed.Value("Good", "Indented");
    ASSERT_TRUE(indented.has_value());
    EXPECT_EQ(indented->text, u"yes");
    EXPECT_FALSE(parsed.Value("Good", "Orphan").has_value());
    EXPECT_FALSE(parsed.Value("Good", "Comment").has_value());
    EXPECT_FALSE(parsed.Value("Good", "Lost").has_value());
    EXPECT_FALSE(parsed.HasKey("Broken\\Key 1"));
    EXPECT_EQ(parsed.Value("", "Root")->text, u"hive");
}

TEST(WineRegistryParse, TextWithoutHeaderHoldsNothing) {
    // Only the exact header at the first byte counts: an empty text, another version, REGEDIT4 and
    // a UTF-8 byte-order mark before the header each give a file with no keys.
    for (const std::string_view head :
         {"", "WINE REGISTRY Version 1\n", "REGEDIT4\n", "\xef\xbb\xbfWINE REGISTRY Version 2\n"}) {
        SCOPED_TRACE(head);
        const auto parsed = WineRegistryFile::Parse(std::string(head) + "[K] 1\n\"V\"=\"x\"\n");
        EXPECT_FALSE(parsed.HasKey("K"));
    }
}

TEST(WineRegistryParse, MalformedValuesAreSkipped) {
    // Each is rejected: an unterminated quote, a dword with no digits, non-hex digits or nine of
    // them, bad hex bytes, a type number without its bracket or too long, str data without quotes,
    // empty data and an unknown prefix.
    const std::string_view cases[] = {
        R"("unterminated)",
        R"("ends in backslash\)",
        "dword:",
        "dword:xyz",
        "dword:123456789",
        "hex:1,2,zz",
        "hex:123",
        "hex(:00",
        "hex(7:00",
        "hex(123456789):00",
        R"(str(2:"x")",
        R"(str(2):x)",
        "",
        "unknown:1",
    };
    for (const std::string_view data : cases) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(ParseOne(data).has_value());
    }
    const auto parsed =
        WineRegistryFile::Parse(std::string(kHeader) + "[K] 1\n\"NoEquals\" \"x\"\n\"V=\"x\"\n@\n");
    EXPECT_FALSE(parsed.Value("K", "NoEquals").has_value());
    EXPECT_FALSE(parsed.Value("K", "V").has_value());
    EXPECT_FALSE(parsed.Value("K", "").has_value());
}

TEST(WineRegistryParse, HexCutOffAfterBackslashIsDropped) {
    // A continuation with nothing after it drops that value but keeps the key it belongs to.
    const auto parsed = WineRegistryFile::Parse(std::string(kHeader) + "[K] 1\n\"V\"=hex:01,\\\n");
    EXPECT_TRUE(parsed.HasKey("K"));
    EXPECT_FALSE(parsed.Value("K", "V").has_value());
}

TEST(WineRegistryParse, EveryCutOfARealFileIsSafe) {
    const std::string text =
        test::ReadFile(test::ConformanceRegistryFolder() + "/sz_plain/system.reg");
    // Every prefix of the file is parsed, from empty to whole. The lookup must give either nothing
    // or the full path, never a piece of it.
    for (size_t length = 0; length <= text.size(); ++length) {
        const auto parsed = WineRegistryFile::Parse(std::string_view(text).substr(0, length));
        const std::string value = GameFolderValueFrom(parsed, test::UnrealTournament());
        EXPECT_TRUE(value.empty() || value == "C:\\UnrealTournament") << length << ": " << value;
    }
}

TEST(WineRegistryParse, RandomBytesAreSafe) {
    // Pieces of real syntax make the bytes reach deep into the parser.
    const std::string_view pieces[] = {
        "[",    "]",    "\\\\", "\\",       "\"",   "=",      "@", "\n",
        "\r\n", "hex:", "hex(", "):",       "str(", "dword:", ",", "\\x",
        "ff",   "0",    "\xc3", "\xf0\x9f", "#",    ";;",     " ", "Folder"};
    // The fixed seed feeds the same 2000 files on every run, so a failure repeats.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::string file(kHeader);
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            // About one addition in three is a raw byte of any value, and the rest are pieces of
            // syntax. A file holds up to 59 additions after the header.
            if (random() % 3 == 0) {
                file += static_cast<char>(random() % 256);
            } else {
                file += pieces[random() % std::size(pieces)];
            }
        }
        // Results are thrown away. Only a crash or an exception other than RegistryError fails
        // here, and the odd key and name give the lookup unusual input too.
        const auto parsed = WineRegistryFile::Parse(file);
        (void)FolderOrError(parsed);
        (void)parsed.Value("[", "\"");
    }
}

TEST(WineRegistryParse, HugeValuesTakeLinearTime) {
    // kSize is 2^20. The parts below make any cost that grows faster than the input show as a very
    // slow run; the test itself checks only the results.
    constexpr size_t kSize = 1 << 20;
    std::string file(kHeader);
    file += kPlainKey;
    file += "\"Escaped\"=\"";
    // Each six-character escape decodes to one é, so the text holds kSize/6 = 174762 units.
    for (size_t i = 0; i < kSize / 6; ++i)
        file += "\\x00e9";
    file += "\"\n\"Hex\"=hex:";
    // kSize/3 = 349525 one-byte pieces, with a continuation after every 25th. The final 41 adds
    // one more byte, so the value holds kSize/3 + 1 bytes.
    for (size_t i = 0; i < kSize / 3; ++i)
        file += (i % 25 == 24) ? "00,\\\n  " : "41,";
    // An unterminated string of kSize letters must not swallow the key line after it.
    file += "41\n\"Unterminated\"=\"" + std::string(kSize, 'a') + "\n";
    // kSize/2 = 524288 backslashes make a key line of nothing but separators.
    file += "[" + std::string(kSize / 2, '\\') + "] 1\n\"Deep\"=\"x\"\n";
    file += "\"Folder\"=str(2):\"" + std::string(kSize, 'b') + "\"\n";

    const auto parsed = WineRegistryFile::Parse(file);

    const auto escaped =
        parsed.Value("Software\\Unreal Technology\\Installed Apps\\UnrealTournament", "escaped");
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(escaped->text, std::u16string(kSize / 6, u'é'));
    const auto hex =
        parsed.Value("Software\\Unreal Technology\\Installed Apps\\UnrealTournament", "hex");
    ASSERT_TRUE(hex.has_value());
    EXPECT_EQ(hex->data.size(), kSize / 3 + 1);
    // A key path of nothing but separators is the hive's root.
    EXPECT_EQ(parsed.Value("", "Deep")->text, u"x");
}

// --- GameFolderValueFrom -------------------------------------------------------------------

struct LookupCase {
    std::string name;
    std::string body;  // after the header
    std::string want;  // the value, or "error: ..."
};

TEST(GameFolderValueFrom, ChoosesTheKeyAndChecksTheType) {
    const std::string plain(kPlainKey);
    const std::string wow(kWowKey);
    const std::string bad = "error: Invalid data type for 'Folder'";
    // The Wow6432Node key wins whenever it has Folder, even when that is empty or of the wrong
    // type; the plain key is used only when the Wow6432Node key lacks Folder. Text stops at the
    // first NUL and comes back as UTF-8, and expandable strings stay unexpanded. Multi-strings,
    // hex(7) and binary data with bytes raise, while empty binary gives "". For hex(1), the bytes
    // 43 00 3a 00 5c 00 are followed by 00 00, which ends the text, so the trailing 41 00 is
    // dropped and the result is C:\.
    const LookupCase cases[] = {
        {"wow view first",
         plain + "\"Folder\"=\"C:\\\\Plain\"\n" + wow + "\"Folder\"=\"C:\\\\Wow\"\n", "C:\\Wow"},
        {"wow key without the value",
         wow + "\"Version\"=\"469e\"\n" + plain + "\"Folder\"=\"C:\\\\Plain\"\n", "C:\\Plain"},
        {"empty wow value hides the plain one",
         wow + "\"Folder\"=\"\"\n" + plain + "\"Folder\"=\"C:\\\\Plain\"\n", ""},
        {"wow value without data", wow + "\"Folder\"=hex:\n" + plain + "\"Folder\"=\"C:\\\\P\"\n",
         ""},
        {"wow dword raises",
         wow + "\"Folder\"=dword:00000000\n" + plain + "\"Folder\"=\"C:\\\\P\"\n", bad},
        {"key name in other case",
         "[software\\\\unreal technology\\\\installed apps\\\\"
         "unrealtournament] 1\n\"folder\"=\"C:\\\\UT\"\n",
         "C:\\UT"},
        {"text ends at NUL", plain + "\"Folder\"=\"C:\\\\UT\\0junk\"\n", "C:\\UT"},
        {"non-ASCII text", plain + "\"Folder\"=\"C:\\\\Caf\\x00e9 \\x263a\"\n", "C:\\Café ☺"},
        {"expandable kept unexpanded", plain + "\"Folder\"=str(2):\"%ProgramFiles%\\\\UT\"\n",
         "%ProgramFiles%\\UT"},
        {"string written as hex(1)", plain + "\"Folder\"=hex(1):43,00,3a,00,5c,00,00,00,41,00\n",
         "C:\\"},
        {"expandable written as hex(2)", plain + "\"Folder\"=hex(2):43,00,3a,00\n", "C:"},
        {"hex(2) without data", plain + "\"Folder\"=hex(2):\n", ""},
        {"multi-string raises", plain + "\"Folder\"=str(7):\"C:\\\\UT\\0\"\n", bad},
        {"empty multi-string still holds its NUL", plain + "\"Folder\"=str(7):\"\"\n", bad},
        {"hex(7) raises", plain + "\"Folder\"=hex(7):43,00,00,00\n", bad},
        {"binary raises", plain + "\"Folder\"=hex:43,3a\n", bad},
        {"empty binary gives nothing", plain + "\"Folder\"=hex:\n", ""},
        {"no key", "[Software\\\\Other] 1\n\"Folder\"=\"C:\\\\X\"\n", ""},
        {"default value is not Folder", plain + "@=\"C:\\\\X\"\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderOrError(WineRegistryFile::Parse(std::string(kHeader) + c.body)), c.want);
    }
}

TEST(WineRegistryLoad, UnreadablePlacesGiveNothing) {
    test::TempFolder temp;
    // A missing file, a folder and an empty path each give nullopt. An empty file loads but holds
    // no key, not even the root, because it has no header.
    EXPECT_FALSE(WineRegistryFile::Load(temp / "missing.reg").has_value());
    EXPECT_FALSE(WineRegistryFile::Load(temp.Path()).has_value());  // a folder
    EXPECT_FALSE(WineRegistryFile::Load("").has_value());
    test::WriteFile(temp / "empty.reg", "");
    const auto empty = WineRegistryFile::Load(temp / "empty.reg");
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->HasKey(""));
}

}  // namespace
}  // namespace varnhold
