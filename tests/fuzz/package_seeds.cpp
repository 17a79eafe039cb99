// package_seeds FOLDER: writes the header fuzz target's first inputs, packages made by the test
// package writer: both header forms, with and without imports, long names, and a few damaged.
// package_seeds --contents FOLDER: the contents fuzz target's: maps of both engines (their
// screenshots through each kind of material), texture packages of each format, a few damaged.
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/package_writer.h"

namespace {

// Writes through a temporary stream, which is flushed and closed at the end of the statement, so
// each seed file is complete before the next one is made; a file of the same name is overwritten.
void Save(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Writes the contents target's seeds into `folder`, creating it if needed, and returns 0 for main
// to pass on as the exit status.
int ContentsSeeds(const std::filesystem::path& folder) {
    using namespace varnhold::test;
    std::filesystem::create_directories(folder);
    // One masked 8 by 8 picture, used as the screenshot of every versioned map and as the starting
    // point of both damaged maps.
    const TestTexture p8{.name = "Shot", .width = 8, .height = 8, .masked = true};
    for (const uint16_t version : {61, 69, 128}) {
        TestMap map;
        map.version = version;
        map.title = "Title";
        map.author = "Author";
        map.players = "2-8";
        map.gameType = "Botpack.DeathMatchPlus";
        map.enterText = "Enter";
        map.screenshot = p8;
        map.summary.title = "Summary";
        const std::string name = "map" + std::to_string(version);
        const std::string bytes = WriteMap(map);
        Save(folder, name + ".unr", bytes);
        // Each map is also saved cut to three quarters of its bytes, rounded down: 1000 bytes give
        // 750, so reading runs out partway through the package.
        Save(folder, name + "-cut.unr", bytes.substr(0, bytes.size() * 3 / 4));
    }
    // Every screenshot route gets its own version 128 map, so each kind of material between map
    // and picture appears in the seeds; the file name carries the route's numeric value.
    const ScreenshotRoute routes[] = {ScreenshotRoute::Sequence, ScreenshotRoute::Shader,
                                      ScreenshotRoute::Combiner, ScreenshotRoute::FinalBlend,
                                      ScreenshotRoute::Cycle};
    for (const ScreenshotRoute route : routes) {
        TestMap map;
        map.version = 128;
        map.route = route;
        map.screenshot = TestTexture{.name = "Shot", .format = 3, .width = 8, .height = 8};
        Save(folder, "route" + std::to_string(static_cast<int>(route)) + ".ut2", WriteMap(map));
    }
    TestTexturePackage textures;
    // One texture per listed format value, all 8 by 4, in a single package that is written twice:
    // first at the default version, then again at 128.
    for (const uint8_t format : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 12}) {
        textures.textures.push_back(
            {.name = "T" + std::to_string(format), .format = format, .width = 8, .height = 4});
    }
    Save(folder, "textures69.utx", WriteTextures(textures));
    textures.version = 128;
    Save(folder, "textures128.utx", WriteTextures(textures));

    TestMap damaged;
    damaged.screenshot = p8;
    damaged.screenshot->palette = std::vector<std::array<uint8_t, 4>>(10, {1, 2, 3, 4});
    Save(folder, "short-palette.unr", WriteMap(damaged));
    // Assigning p8 again drops the 10-entry palette set above, so this map carries only the
    // shortened pixel data and each damaged seed has a single damage.
    damaged.screenshot = p8;
    damaged.screenshot->pixels = "short";
    Save(folder, "short-mipmap.unr", WriteMap(damaged));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnhold::test;
    // With --contents, the next argument is the folder. Otherwise exactly one argument, the
    // folder, is accepted, and any other count exits with status 2.
    if (argc == 3 && std::string(argv[1]) == "--contents")
        return ContentsSeeds(argv[2]);
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    // Each version gets the same three imports and two extra entries. It is saved whole and also
    // cut to two thirds, rounded down (900 bytes give 600).
    for (const uint16_t version : {61, 63, 64, 66, 68, 69, 100}) {
        TestPackage package =
            PackageNeeding("seed" + std::to_string(version), {"Core", "Engine", "Botpack"});
        package.version = version;
        package.extra = {{"Core", "Class", -1, "Object"}, {"Engine", "Texture", 0, "Skin"}};
        const WrittenPackage written = WritePackage(package);
        Save(folder, "v" + std::to_string(version) + ".u", written.bytes);
        Save(folder, "v" + std::to_string(version) + "-cut.u",
             written.bytes.substr(0, written.bytes.size() * 2 / 3));
    }
    // A package written from a default TestPackage, with none of the fields above set.
    Save(folder, "empty.u", WritePackage(TestPackage{}).bytes);

    // One import with a 100-character name, plus 200 extra names so the name table is long; the
    // extra entry refers to Name150, deep in that table.
    TestPackage many = PackageNeeding("many", {std::string(100, 'L')});
    for (int i = 0; i < 200; ++i)
        many.names.push_back("Name" + std::to_string(i));
    many.extra = {{"Core", "Package", 0, "Name150"}};
    Save(folder, "many-names.u", WritePackage(many).bytes);

    WrittenPackage negative = WritePackage(PackageNeeding("negative", {"Core"}));
    // The writer reports where the name count sits, so only that field is overwritten with -1 and
    // the rest of the bytes stay as written.
    PutI32(negative.bytes, negative.nameCountAt, -1);
    Save(folder, "negative-count.u", negative.bytes);
    return 0;
}
