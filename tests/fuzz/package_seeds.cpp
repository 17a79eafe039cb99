// package_seeds FOLDER: writes the fuzz target's first inputs, packages made by the test
// package writer: both header forms, with and without imports, long names, and a few damaged.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/package_writer.h"

namespace {

void Save(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnhold::test;
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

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
    Save(folder, "empty.u", WritePackage(TestPackage{}).bytes);

    TestPackage many = PackageNeeding("many", {std::string(100, 'L')});
    for (int i = 0; i < 200; ++i)
        many.names.push_back("Name" + std::to_string(i));
    many.extra = {{"Core", "Package", 0, "Name150"}};
    Save(folder, "many-names.u", WritePackage(many).bytes);

    WrittenPackage negative = WritePackage(PackageNeeding("negative", {"Core"}));
    PutI32(negative.bytes, negative.nameCountAt, -1);
    Save(folder, "negative-count.u", negative.bytes);
    return 0;
}
