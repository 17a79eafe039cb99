/*
 * Times whole runs of the command-line tool, and reads of one generated map inside this process,
 * each against a cheaper yardstick. BenchMapGame writes a game folder once per run: a cache index
 * that names the map, and the map stored under its key. Every benchmark reads that same folder.
 * Paired runs each side once untimed and then hands both to PairedTiming with the heap reused;
 * PairedTiming alternates their order and sets the ratio counters. ContentsRead also wraps the
 * file's bytes in CountedBytes to report what share of the file one contents read touches.
 */
#include "bench/contents_bench.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/paired_timing.h"
#include "bench/run_folder.h"
#include "formats/files/package_contents_file.h"
#include "formats/files/package_file.h"
#include "tests/support/package_writer.h"

namespace varnhold::bench {

namespace {

// A map of about 4 MB shaped like a real one: many small actors and brushes, each with a
// name of its own, a few textures and the screenshot.
std::string BenchMap() {
    test::TestMap map;
    map.title = "Bench Arena";
    map.author = "Varnhold";
    map.players = "4-8";
    map.enterText = "Welcome";
    map.screenshot = test::TestTexture{"Screenshot", 3, 512, 256};
    for (int i = 0; i < 8; ++i)
        map.textures.push_back(test::TestTexture{"Wall" + std::to_string(i), 3, 256, 256});
    test::TestPackage package = test::MapPackage(map);
    const char* classes[] = {"Brush", "Light", "PathNode", "Mover", "PlayerStart"};
    // 2500 exports with 1400 native bytes each make up about 3.5 MB of the map.
    for (int i = 0; i < 2500; ++i) {
        test::TestExport object;
        object.className = classes[i % 5];
        object.name = object.className + std::to_string(i);
        object.properties = {test::IntProperty("Tag", i), test::FloatProperty("DrawScale", 1.5f)};
        // Each object's native block repeats one byte, its index cast to char.
        object.native = std::string(1400, static_cast<char>(i));
        package.exports.push_back(object);
    }
    return test::WritePackage(package).bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    // A failed open also leaves the stream failed, so it reaches the same throw; no benchmark runs
    // on a partly written file.
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

struct MapGame {
    std::string gameFolder;
    std::string storedPath;
    std::string previewFolder;
    uint64_t size = 0;
};

// A game whose cache holds the map alone, made once a run.
const MapGame& BenchMapGame() {
    // call_once builds the folder on the first call from any benchmark; later callers, even on
    // other threads, get the same game.
    static MapGame game;
    static std::once_flag made;
    std::call_once(made, [] {
        const std::string folder = RunFolder() + "/contents-game/";
        // The index line maps this key to the map's name, and the stored file is the key plus
        // ".uxx".
        const std::string key = "0123456789ABCDEF0123456789ABCDEF";
        std::filesystem::create_directories(folder + "Cache");
        std::filesystem::create_directories(folder + "previews");
        const std::string bytes = BenchMap();
        // The index uses CRLF line ends.
        WriteFile(folder + "Cache/cache.ini", "[Cache]\r\n" + key + "=DM-Bench.unr\r\n");
        WriteFile(folder + "Cache/" + key + ".uxx", bytes);
        // size is the map's byte count and later divides the bytes read into read_share.
        game = {folder, folder + "Cache/" + key + ".uxx", folder + "previews", bytes.size()};
    });
    return game;
}

// Counts the bytes a reader takes.
class CountedBytes : public formats::PackageBytes {
public:
    explicit CountedBytes(const formats::PackageBytes& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.Size(); }
    // Only positive results are added, so zero or negative returns leave the count unchanged.
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        const long long got = bytes_.ReadAt(offset, out, length);
        if (got > 0)
            read += static_cast<uint64_t>(got);
        return got;
    }
    // mutable because ReadAt is const in the interface, yet the count has to grow.
    mutable uint64_t read = 0;

private:
    // Only a reference is held, so the wrapped bytes must outlive this object.
    const formats::PackageBytes& bytes_;
};

template <typename Work, typename Yardstick>
void Paired(benchmark::State& state, const std::string& reference, const Work& work,
            const Yardstick& yardstick) {
    // With Heap::Reused, neither side pays for trimming the heap before it runs.
    PairedTiming timing(reference, Heap::Reused);
    work();  // untimed: both read a warm page cache
    yardstick();
    // Each iteration runs both sides once.
    for (auto _ : state)
        timing.Run(state, work, yardstick);
    timing.Report(state);
}

}  // namespace

void InfoProcess(benchmark::State& state) {
    const MapGame& game = BenchMapGame();
    const std::string cli = BesideThisProgram("varnhold-cli");
    bool ok = true;
    Paired(
        state, "check",
        [&] {
            // The run sits left of && ok, so it happens every time, while ok stays false once any
            // run has failed.
            ok = RunQuietly({cli, "info", "DM-Bench.unr", "--game", game.gameFolder}) && ok;
        },
        [&] {
            ok = RunQuietly({cli, "check", "--game", game.gameFolder}) && ok;
        });
    if (!ok)
        state.SkipWithError("varnhold-cli info or check failed");
}

void PreviewProcess(benchmark::State& state) {
    const MapGame& game = BenchMapGame();
    const std::string cli = BesideThisProgram("varnhold-cli");
    bool ok = true;
    Paired(
        state, "info",
        [&] {
            ok = RunQuietly({cli, "preview", "DM-Bench.unr", "--game", game.gameFolder, "--to",
                             game.previewFolder, "--overwrite", "always"}) &&
                 ok;
        },
        [&] {
            ok = RunQuietly({cli, "info", "DM-Bench.unr", "--game", game.gameFolder}) && ok;
        });
    if (!ok)
        state.SkipWithError("varnhold-cli preview or info failed");
}

void ContentsRead(benchmark::State& state) {
    const MapGame& game = BenchMapGame();
    bool ok = true;
    Paired(
        state, "header",
        [&] {
            std::string error;
            const auto file = formats::PackageContentsFile::Open(game.storedPath, error);
            // Success needs the file to open and Contents() to yield contents; the error text is
            // dropped.
            ok = file && file->reader().Contents().contents && ok;
        },
        [&] { ok = formats::ReadPackageFile(game.storedPath).header && ok; });
    // The failure is reported after the timing, which still ran in full.
    if (!ok)
        state.SkipWithError("the map could not be read");

    // What one info reads of the file, counted once outside the timing.
    std::ifstream in(game.storedPath, std::ios::binary);
    // The whole file is read into memory first, so the count sees only what the reader asks for.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const formats::MemoryPackageBytes memory(bytes);
    const CountedBytes counted(memory);
    // Contents() pulls its bytes through CountedBytes::ReadAt.
    const formats::PackageContentsReader reader(counted);
    (void)reader.Contents();
    // For example, 400,000 bytes read of a 4,000,000-byte map gives 0.1.
    state.counters["read_share"] =
        static_cast<double>(counted.read) / static_cast<double>(game.size);
}

}  // namespace varnhold::bench
