// The window's list filled from caches of 10,000 and 100,000 entries beside the catalog read
// it is built on, then the ratios, then the program's time until its window is drawn (whole
// processes, 100,000 entries against an empty cache), then the window's memory measured in a
// fresh process.
// Runs on any Qt platform; `make bench` uses the offscreen one.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <QApplication>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/bench_caches.h"
#include "bench/bench_setup.h"
#include "bench/ratio_report.h"
#include "bench/states_bench.h"
#include "bench/tip_bench.h"
#include "bench/window_bench.h"
#include "bench/window_memory.h"
#include "bench/window_visible.h"

using namespace varnhold::bench;

namespace {

constexpr size_t kMemoryEntries = 100000;
// The window's memory above the empty window, at most this many times the index file's size.
constexpr double kMemoryPerIndexByte = 2.0;
// Time until the window is drawn with 100,000 entries, at most this many times the time with
// an empty cache.
constexpr double kVisibleRatio = 2.5;
constexpr int kVisiblePairs = 7;
// All states known, at most this many times the floor of opening each stored file and reading
// its first 4 KiB; and no more memory than this per entry for them.
constexpr double kStatesRatio = 2.0;
constexpr double kStateBytesPerEntry = 8.0;
// The window's thread held no longer resting on maps (their pictures read for the tips) than
// this many times resting on text files.
constexpr double kTipStallRatio = 2.0;

std::string Size(uint64_t bytes) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / (1 << 20) << " MiB ("
         << static_cast<double>(bytes) / 1e6 << " MB)";
    return text.str();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintTimeToVisible(std::ostream& out, const std::optional<TimeToVisible>& times) {
    out << "\nTime until the window is drawn, whole processes (" << kVisiblePairs
        << " runs each, alternating; medians):\n";
    if (!times || times->empty.empty()) {
        out << "  not measured: a probe process failed\n";
        return;
    }
    out << std::fixed << std::setprecision(1) << "  empty cache               "
        << Median(times->empty) * 1000 << " ms\n"
        << "  100,000 entries           " << Median(times->large) * 1000 << " ms\n";
    PrintRatio(out, "visible, 100,000 entries / empty cache", Median(times->ratios), kVisibleRatio);
}

void PrintMemory(std::ostream& out, const std::optional<WindowMemory>& memory, uint64_t indexSize) {
    out << "\nWindow memory with 100,000 entries (a fresh process; VmRSS, and VmHWM reset after "
           "the empty window is shown):\n";
    if (!memory) {
        out << "  not measured: the probe process failed\n";
        return;
    }
    const uint64_t filled =
        memory->filledWindow - std::min(memory->filledWindow, memory->emptyWindow);
    const uint64_t peak =
        memory->peakWhileFilling - std::min(memory->peakWhileFilling, memory->emptyWindow);
    const auto limit = static_cast<uint64_t>(kMemoryPerIndexByte * static_cast<double>(indexSize));
    out << "  index file                " << Size(indexSize) << ", target 2x = " << Size(limit)
        << "\n"
        << "  empty window resident     " << Size(memory->emptyWindow) << "\n"
        << "  filled window resident    " << Size(memory->filledWindow) << ", " << Size(filled)
        << " more   " << (filled <= limit ? "MET" : "MISSED") << "\n"
        << "  peak while filling        " << Size(memory->peakWhileFilling)
        << (memory->peakReset ? "" : " (peak not reset: counts start-up too)") << "\n"
        << "  peak above empty window   " << Size(peak) << "   "
        << (peak <= limit ? "MET" : "MISSED") << "\n";
}

uint64_t FileSize(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kMemoryProbeFlag) == 0) {
        QApplication application(argc, argv);
        return RunMemoryProbe(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], kVisibleProbeFlag) == 0)
        return RunVisibleProbe(argc, argv);

    std::vector<char*> args = WithDefaultFlags(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    QApplication application(count, args.data());
    KeepWindowFromRealGame();

    RegisterSized("WindowFill", WindowFill, {10000, 100000});
    RegisterSized("StatesKnown", StatesKnown, {100000});
    benchmark::RegisterBenchmark("TipSweep", TipSweep)->UseManualTime()->Iterations(5);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto counter = [&](const char* name, const char* counter) {
        return reporter.MedianCounter(name, counter);
    };
    PrintSummaryHeading(std::cout);
    PrintRatio(std::cout, "window / catalog at 10,000", counter("WindowFill/10000", "x_catalog"),
               3.0);
    PrintRatio(std::cout, "window / catalog at 100,000", counter("WindowFill/100000", "x_catalog"),
               3.0);
    PrintRatio(std::cout, "window time, 100,000 / 10,000 entries",
               reporter.Median("WindowFill/100000"), reporter.Median("WindowFill/10000"), 0);
    PrintRatio(std::cout, "all 100,000 states known / open and read 4 KiB each",
               counter("StatesKnown/100000", "x_floor"), kStatesRatio);
    PrintRatio(std::cout, "bytes the states keep per entry",
               counter("StatesKnown/100000", "state_bytes_per_entry"), kStateBytesPerEntry);
    PrintRatio(std::cout, "longest stall resting on 50 maps / on 50 text files",
               counter("TipSweep", "x_text"), kTipStallRatio);
    const GeneratedCache& large = BenchCache(kMemoryEntries);
    PrintTimeToVisible(std::cout, MeasureTimeToVisible("/proc/self/exe", large, kVisiblePairs));
    PrintMemory(std::cout, MeasureWindowMemory("/proc/self/exe", large), FileSize(large.indexPath));
    benchmark::Shutdown();
    return 0;
}
