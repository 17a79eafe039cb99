// The codecs of the redirect servers' formats on generated package-like bytes (one package of
// 3 MiB, and 200 MiB as 64 packages), beside gzip and bzip2 run as processes on the same bytes
// on the same cores, then the ratios the codecs' targets are stated in. Throughput shows as
// bytes_per_second of the original.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_setup.h"
#include "formats/byte_stream.h"
#include "formats/spill_store.h"
#include "formats/uz2_reader.h"
#include "formats/uz2_writer.h"
#include "formats/uz_reader.h"
#include "formats/uz_writer.h"
#include "package_like.h"
#include "platform/threads/worker_pool.h"
#include "ratio_report.h"

namespace {

using namespace varnhold::formats;
using varnhold::WorkerPool;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Register below uses this count instead of the seven used by RegisterSized.
constexpr int kRepetitions = 5;

struct Set {
    std::vector<Bytes> originals;
    std::vector<Bytes> uz2;
    std::vector<Bytes> uz;
    fs::path folder;  // the originals as files, with their .gz and .bz2 beside them
    uint64_t bytes = 0;
};

// One pool, made at first use, serves every codec call. Its thread count also sets how many gzip
// or bzip2 processes xargs runs at once.
WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

// Empty until main sets it to a fresh mkdtemp folder; a set made before that would land under the
// working directory.
fs::path& RunFolder() {
    static fs::path folder;
    return folder;
}

// Asks the shell whether the tool is on PATH; an exit status of 0 means it was found.
bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command on every original of the set, as many at once as there are cores; on
// a set of one file, on that file alone, so that starting the command costs what it does.
void OnEachFile(const Set& set, const std::string& command, const char* extension) {
    std::string line;
    if (set.originals.size() == 1) {
        // The files are p0.u, p0.u.gz and p0.u.bz2.
        std::string file = (set.folder / "p0.u").string();
        if (std::string_view(extension) != ".u")
            file += extension;
        line = command + " '" + file + "' > /dev/null";
    } else {
        // The glob "*.u" matches p0.u to p63.u but not p0.u.gz, so packing reads only the
        // originals; each file gets its own sh so its output can be discarded.
        line = "cd '" + set.folder.string() + "' && ls *" + extension + " | xargs -P " +
               std::to_string(Pool().threads()) + " -n 1 sh -c '" + command +
               " \"$0\" > /dev/null'";
    }
    // A failed command is only reported; timing goes on and the failed run is counted in it.
    if (std::system(line.c_str()) != 0)
        std::cerr << "codec_bench: failed: " << line << "\n";
}

// The result serves both as the stored .uz2 sample and, inside Uz2Pack, as the work being timed.
Bytes Uz2Of(const Bytes& original) {
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    PackUz2(reader, writer, {.pool = &Pool()});
    return writer.Take();
}

Bytes UzOf(const Bytes& original) {
    MemoryByteReader reader(original);
    MemoryByteWriter writer;
    MemorySpillStore spill;
    // The .uz encoder also needs a spill store and a file name; here the store stays in memory.
    EncodeUz(reader, writer, spill, {.name = "Bench.u", .pool = &Pool()});
    return writer.Take();
}

// Sizes of 64 MiB or more are split into 64 files, smaller ones kept whole: 200 gives 64 files of
// 3,276,800 bytes, 3 gives one of 3,145,728. A second call for the same size returns the set
// already made.
const Set& Samples(int64_t mebibytes) {
    static std::map<int64_t, Set> sets;
    Set& set = sets[mebibytes];
    if (!set.originals.empty())
        return set;
    const size_t count = mebibytes >= 64 ? 64 : 1;
    const size_t each = size_t(mebibytes) * 1024 * 1024 / count;
    set.folder = RunFolder() / std::to_string(mebibytes);
    fs::create_directories(set.folder);
    for (size_t i = 0; i < count; ++i) {
        set.originals.push_back(varnhold::bench::PackageLikeBytes(each, uint32_t(1 + i)));
        set.bytes += each;
        // Named piece by piece: GCC 12 warns wrongly about "p" + std::string.
        std::string name = std::to_string(i);
        name.insert(0, 1, 'p');
        name += ".u";
        // The file is written with exactly each bytes, so the tools read the same bytes the codecs
        // are given.
        std::ofstream(set.folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(set.originals.back().data()),
                   std::streamsize(each));
        set.uz2.push_back(Uz2Of(set.originals.back()));
        // Only the one-file set gets .uz data, as UzEncode and UzDecode run at 3 MiB alone and
        // read element 0.
        if (count == 1)
            set.uz.push_back(UzOf(set.originals.back()));
    }
    // -k keeps each original and -f overwrites old output, leaving p*.u.gz beside the originals
    // for GzipUnpack; bzip2 runs only for the one-file set, the only size its benchmarks use.
    if (HaveTool("gzip"))
        OnEachFile(set, "gzip -6 -k -f", ".u");
    if (count == 1 && HaveTool("bzip2"))
        OnEachFile(set, "bzip2 -9 -k -f", ".u");
    return set;
}

uint64_t Total(const std::vector<Bytes>& files) {
    uint64_t total = 0;
    for (const Bytes& file : files)
        total += file.size();
    return total;
}

// Throughput is counted on the original bytes for packing and unpacking alike. size_pct is set
// only when a coded size is given, so unpacking passes 0; 1 MiB coded from 3 MiB gives 33.3.
void Finish(benchmark::State& state, const Set& set, uint64_t coded) {
    state.SetBytesProcessed(int64_t(state.iterations() * set.bytes));
    if (coded > 0)
        state.counters["size_pct"] = 100.0 * double(coded) / double(set.bytes);
}

void Uz2Pack(benchmark::State& state) {
    const Set& set = Samples(state.range(0));
    // Every original is packed in each iteration, so one iteration of the 200 MiB case is the
    // whole 64-file job.
    for (auto _ : state) {
        for (const Bytes& original : set.originals)
            benchmark::DoNotOptimize(Uz2Of(original));
    }
    Finish(state, set, Total(set.uz2));
}

void Uz2Unpack(benchmark::State& state) {
    const Set& set = Samples(state.range(0));
    for (auto _ : state) {
        for (const Bytes& packed : set.uz2) {
            MemoryByteReader reader(packed);
            MemoryByteWriter writer;
            if (!UnpackUz2(reader, writer, {.pool = &Pool()}).ok())
                state.SkipWithError("unpacking failed");
        }
    }
    Finish(state, set, 0);
}

void UzEncode(benchmark::State& state) {
    const Set& set = Samples(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UzOf(set.originals[0]));
    Finish(state, set, Total(set.uz));
}

void UzDecode(benchmark::State& state) {
    const Set& set = Samples(state.range(0));
    for (auto _ : state) {
        MemoryByteReader reader(set.uz[0]);
        MemoryByteWriter writer;
        // The header is read first because its tag steers DecodeUzData over the rest of the
        // stream.
        const UzHeaderReading header = ReadUzHeader(reader);
        if (!DecodeUzData(reader, header.header.tag, writer, {.pool = &Pool()}).ok())
            state.SkipWithError("decoding failed");
    }
    Finish(state, set, 0);
}

// path::extension gives only the last extension, so ".gz" counts p0.u.gz.
uint64_t FilesSize(const Set& set, const char* extension) {
    uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(set.folder)) {
        if (entry.path().extension() == extension)
            total += entry.file_size();
    }
    return total;
}

// The timed commands write to stdout (-c), which OnEachFile discards, so the .gz and .bz2 files
// that sizeOf measures are those Samples made. sizeOf is null for unpacking, which reports no
// size.
void Tool(benchmark::State& state, const char* tool, const std::string& command,
          const char* extension, const char* sizeOf) {
    if (!HaveTool(tool)) {
        state.SkipWithError((std::string(tool) + " is not installed").c_str());
        return;
    }
    const Set& set = Samples(state.range(0));
    for (auto _ : state)
        OnEachFile(set, command, extension);
    Finish(state, set, sizeOf ? FilesSize(set, sizeOf) : 0);
}

// Wall time is used, so time spent inside the gzip and bzip2 child processes is counted too.
void Register(const char* name, void (*function)(benchmark::State&), std::vector<int64_t> sizes) {
    auto* benchmark = benchmark::RegisterBenchmark(name, function);
    for (const int64_t size : sizes)
        benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnhold::bench;
    std::vector<char*> args = WithDefaultFlags(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // The run folder follows TMPDIR when it is set; mkdtemp replaces the XXXXXX in place, so
    // pattern then holds the new folder's path.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/varnhold-codec-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    RunFolder() = pattern;

    // Each codec is registered next to the tool it is compared with, at the same sizes.
    Register("Uz2Pack", Uz2Pack, {3, 200});
    Register("GzipPack", [](benchmark::State& s) { Tool(s, "gzip", "gzip -6 -c", ".u", ".gz"); },
             {3, 200});
    Register("Uz2Unpack", Uz2Unpack, {3, 200});
    Register("GzipUnpack",
             [](benchmark::State& s) { Tool(s, "gzip", "gzip -d -c", ".gz", nullptr); }, {3, 200});
    Register("UzEncode", UzEncode, {3});
    Register("Bzip2Pack",
             [](benchmark::State& s) { Tool(s, "bzip2", "bzip2 -9 -c", ".u", ".bz2"); }, {3});
    Register("UzDecode", UzDecode, {3});
    Register("Bzip2Unpack",
             [](benchmark::State& s) { Tool(s, "bzip2", "bzip2 -d -c", ".bz2", nullptr); }, {3});
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto time = [&](const char* name) { return reporter.Median(name); };
    const auto counter = [&](const char* name, const char* counter) {
        return reporter.MedianCounter(name, counter);
    };
    std::ostream& out = std::cout;
    PrintSummaryHeading(out);
    // The names looked up here must match a registered name and size, such as "Uz2Pack/200".
    PrintRatio(out, ".uz2 pack / gzip -6, 200 MiB on all cores", time("Uz2Pack/200"),
               time("GzipPack/200"), 1.0);
    PrintRatio(out, ".uz2 unpack / gzip -d, 200 MiB on all cores", time("Uz2Unpack/200"),
               time("GzipUnpack/200"), 1.2);
    PrintRatio(out, ".uz2 pack / gzip -6, 3 MiB", time("Uz2Pack/3"), time("GzipPack/3"), 0);
    PrintRatio(out, ".uz2 unpack / gzip -d, 3 MiB", time("Uz2Unpack/3"), time("GzipUnpack/3"), 0);
    PrintRatio(out, ".uz decode / gzip -d, 3 MiB", time("UzDecode/3"), time("GzipUnpack/3"), 2.0);
    PrintRatio(out, ".uz encode / bzip2 -9, 3 MiB", time("UzEncode/3"), time("Bzip2Pack/3"), 0);
    PrintRatio(out, ".uz decode / bzip2 -d, 3 MiB", time("UzDecode/3"), time("Bzip2Unpack/3"), 0);
    PrintRatio(out, ".uz size / bzip2 -9 size, 3 MiB", counter("UzEncode/3", "size_pct"),
               counter("Bzip2Pack/3", "size_pct"), 0);
    PrintRatio(out, ".uz2 size / gzip -6 size, 200 MiB", counter("Uz2Pack/200", "size_pct"),
               counter("GzipPack/200", "size_pct"), 0);
    std::error_code ignored;
    // Removes every generated file; a failure to remove them is ignored rather than thrown.
    fs::remove_all(RunFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
