#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnhold::test {

using Guid = std::array<uint32_t, 4>;

// An import beyond the packages a test package needs, such as a class inside one of them.
struct ExtraImport {
    std::string classPackage;
    std::string className;
    int32_t outer = 0;  // negative: import -outer-1; positive: export outer-1; 0: none
    std::string objectName;
};

// A tagged property of a test object, as the tag's type numbers it: 1 byte, 2 int, 3 bool,
// 4 float, 5 object, 6 name, 7 the first engine's fixed string, 8 class, 9 array, 10 struct,
// 13 string. Made by the functions below; its fields may be changed to damage it.
struct TestProperty {
    std::string name{};
    uint8_t type = 0;
    int32_t arrayIndex = 0;  // written when not 0 (and for a bool, never)
    bool boolValue = false;
    std::string structName{};            // type 10
    std::string value{};                 // the value's bytes as given (byte, int, float, struct)
    std::string text{};                  // a string (UTF-8), a name's text, an object's name
    std::optional<int32_t> reference{};  // an object reference as written, in place of `text`
    std::string arrayBytes{};            // an array: its count and its elements' bytes
    std::optional<uint32_t> declaredSize{};  // the size the tag says, in place of the real one
};

TestProperty ByteProperty(std::string name, uint8_t value);
TestProperty IntProperty(std::string name, int32_t value, int32_t arrayIndex = 0);
TestProperty BoolProperty(std::string name, bool value);
TestProperty FloatProperty(std::string name, float value);
TestProperty NameProperty(std::string name, std::string value);
// Compact length and text: UTF-16 from version 100 when the text is not all ASCII, the
// first engine's 8-bit code page before; NUL-ended before version 64.
TestProperty StrProperty(std::string name, std::string value);
// The first engine's fixed string: its bytes and a NUL.
TestProperty FixedStringProperty(std::string name, std::string value);
// A reference to the export, or failing that the import, named `object` (0 for "").
TestProperty ObjectProperty(std::string name, std::string object);
TestProperty ClassProperty(std::string name, std::string object);
TestProperty StructProperty(std::string name, std::string structName, std::string value);
TestProperty ArrayProperty(std::string name, std::string bytes);
// A MaterialSequence's SequenceItems: one item showing object `reference` for a second, its
// fields (Material, Time, Action) as the game stores a native struct, without tags.
TestProperty SequenceItemsProperty(int32_t reference);

// A mipmap: its size and its bytes as given, so a test may give fewer than its size needs.
struct TestMip {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string data{};
};

// An exported object: its class (an import of `classPackage`, added when missing; "" for a
// class itself), its tagged properties up to "None" and the bytes after them.
struct TestExport {
    std::string className{};
    std::string classPackage = "Engine";
    std::string name{};
    int32_t outer = 0;
    uint32_t flags = 0x00070004;  // loaded for client, server and editor; public
    bool hasStack = false;        // sets the flag and writes a state frame before the properties
    std::vector<TestProperty> properties{};
    std::string native{};               // after the properties
    std::vector<TestMip> mips{};        // after `native`: a texture's mipmaps
    std::optional<std::string> data{};  // the object's bytes in place of all of the above
};

// What a test package holds, written from the public description of the format on its own (it
// shares no code with the reader it tests).
struct TestPackage {
    uint16_t version = 69;  // 68 and later: GUID and generations; before: a heritage table
    uint16_t licensee = 0;
    uint32_t flags = 1;
    Guid guid{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    Guid olderGuid{0x99999999, 0x88888888, 0x77777777, 0x66666666};  // heritage before guid
    int heritage = 2;  // GUIDs in the heritage table (before 68), the package's own last
    std::vector<std::pair<int32_t, int32_t>> generations = {{3, 10}, {5, 12}};  // 68 and later
    std::vector<std::string> needs;  // imports of class "Package" with no outer, in order
    std::vector<ExtraImport> extra;  // further imports, after those
    std::vector<std::string> names;  // further names, after those the imports use
    // Objects: their data after the tables, the export table after them at the end. Each
    // class an export names is imported with its package, after `needs` and `extra`.
    std::vector<TestExport> exports{};
};

// Where an export lies in the written bytes.
struct WrittenExport {
    size_t entryAt = 0;   // its entry in the export table
    size_t offsetAt = 0;  // the entry's data offset (a compact index)
    size_t dataAt = 0;    // its object data
    size_t dataSize = 0;
    size_t propertiesEnd = 0;         // after its "None"
    std::vector<size_t> mipDataAt{};  // each mipmap's bytes
};

// The bytes, and where the header's fields and the tables lie, for tests that damage them.
struct WrittenPackage {
    std::string bytes;
    size_t nameCountAt = 0, nameOffsetAt = 0;
    size_t exportCountAt = 0, exportOffsetAt = 0;
    size_t importCountAt = 0, importOffsetAt = 0;
    size_t guidCountAt = 0;       // the generation count, or the heritage count before 68
    size_t heritageOffsetAt = 0;  // before 68
    size_t headerEnd = 0;         // after the generations, or after the heritage offset
    size_t nameTableAt = 0, importTableAt = 0, heritageTableAt = 0;
    size_t exportTableAt = 0;
    std::vector<std::string> nameTable;    // the names in table order
    std::vector<WrittenExport> exports{};  // in table order
};

WrittenPackage WritePackage(const TestPackage& package);

// The compact index of `value`: sign and 6 bits, then 7 bits a byte, the fifth byte 8 bits.
std::string CompactIndex(int64_t value);

// Overwrites 4 bytes at `at` with `value`, little-endian.
void PutI32(std::string& bytes, size_t at, int32_t value);

// The stored file's key for a GUID: 8 upper-case hex digits per number.
std::string KeyOf(const Guid& guid);

// A GUID made from `seed`: the same seed gives the same GUID, different seeds different ones.
Guid GuidFor(std::string_view seed);

// A package of the game's own version whose GUID comes from `seed`, needing `needs`.
TestPackage PackageNeeding(std::string_view seed, std::vector<std::string> needs);

// Pictures and maps, for the first engine (version 69) and the later games (128).

// A texture: a P8 one has a Palette object (256 colours unless given); pixels not given are a
// pattern of the size its format needs. Format numbers as the engine's: 0 P8, 3 DXT1,
// 5 RGBA8 (B, G, R, A bytes), 7 DXT3, 8 DXT5, ...
struct TestTexture {
    std::string name = "Picture";
    uint8_t format = 0;
    uint32_t width = 8;
    uint32_t height = 8;
    std::optional<std::string> pixels{};                           // the largest mipmap's bytes
    std::optional<std::vector<std::array<uint8_t, 4>>> palette{};  // R, G, B, A each
    bool masked = false;
    int smallerMips = 1;  // mipmaps after the largest, each half the size
};

// The bytes a mipmap of this size needs in `format` (0 for one this writer does not know).
size_t TestMipBytes(uint8_t format, uint32_t width, uint32_t height);
// The pattern a texture's pixels are when not given: byte i is (i * 7 + seed) & 0xFF.
std::string TestPixels(size_t size, uint8_t seed = 0);
// The palette a P8 texture has when not given: colour i is (i, 255 - i, i / 2, 255).
std::vector<std::array<uint8_t, 4>> TestPalette();

// How a later game's map leads from its Screenshot property to its texture.
enum class ScreenshotRoute {
    Texture,     // the texture itself
    Sequence,    // a MaterialSequence whose first item's Material is the texture
    Shader,      // a Shader whose Diffuse is the texture
    Combiner,    // a Combiner whose Material1 is the texture
    FinalBlend,  // a FinalBlend whose Material is a Sequence leading to the texture
    Cycle,       // a MaterialSequence and a Shader naming each other: no texture
    Import,      // a texture in another package: no screenshot here
};

// The facts a LevelInfo or a LevelSummary sets; each unset one is not written.
struct TestMapFacts {
    std::optional<std::string> title{};
    std::optional<std::string> author{};
    // The first engine: a string; the later games: "Min-Max" written as IdealPlayerCountMin
    // and IdealPlayerCountMax.
    std::optional<std::string> players{};
    // The first engine: "Package.Class", a class reference (both imported); the later games: a
    // string.
    std::optional<std::string> gameType{};
    std::optional<std::string> enterText{};
};

// A map: LevelInfo0 (with a state frame, as the game writes it), a LevelSummary when `summary`
// sets anything or `withSummary`, and the screenshot's texture with its palette or materials.
struct TestMap {
    std::optional<std::string> title{};
    std::optional<std::string> author{};
    std::optional<std::string> players{};
    std::optional<std::string> gameType{};
    std::optional<std::string> enterText{};
    std::optional<TestTexture> screenshot{};
    TestMapFacts summary{};
    bool withSummary = false;
    uint16_t version = 69;
    ScreenshotRoute route = ScreenshotRoute::Texture;  // the later games only
    std::vector<TestTexture> textures{};               // further textures in the map
};

// A texture package: its textures in order, each P8 one with its own palette.
struct TestTexturePackage {
    std::vector<TestTexture> textures{};
    uint16_t version = 69;
};

TestPackage MapPackage(const TestMap& map);
TestPackage TexturePackage(const TestTexturePackage& package);
// The exports of `texture`: its palette (for P8) and itself.
std::vector<TestExport> TextureExports(const TestTexture& texture);
std::string WriteMap(const TestMap& map);
std::string WriteTextures(const TestTexturePackage& package);

}  // namespace varnhold::test
