// The window's list filled from caches of 10,000 and 100,000 entries beside the catalog read
// it is built on, then the ratios, then the window's memory measured in a fresh process.
// Runs on any Qt platform; `make bench` uses the offscreen one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_caches.h"
#include "bench_setup.h"
#include "ratio_report.h"
#include "window_bench.h"
#include "window_memory.h"

using namespace varnhold::bench;

namespace {

constexpr size_t kMemoryEntries = 100000;
// 64 MB read the strict way, in millions of bytes (61.0 MiB).
constexpr uint64_t kMemoryLimit = 64'000'000;

std::string Size(uint64_t bytes) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / (1 << 20) << " MiB ("
         << static_cast<double>(bytes) / 1e6 << " MB)";
    return text.str();
}

void PrintMemory(std::ostream& out, const std::optional<WindowMemory>& memory) {
    out << "\nWindow memory with 100,000 entries (a fresh process; VmRSS, and VmHWM reset after "
           "the "
           "empty window is shown):\n";
    if (!memory) {
        out << "  not measured: the probe process failed\n";
        return;
    }
    const uint64_t filled =
        memory->filledWindow - std::min(memory->filledWindow, memory->emptyWindow);
    const uint64_t peak =
        memory->peakWhileFilling - std::min(memory->peakWhileFilling, memory->emptyWindow);
    out << "  empty window resident     " << Size(memory->emptyWindow) << "\n"
        << "  filled window resident    " << Size(memory->filledWindow) << ", " << Size(filled)
        << " more\n"
        << "  peak while filling        " << Size(memory->peakWhileFilling)
        << (memory->peakReset ? "" : " (peak not reset: counts start-up too)") << "\n"
        << "  peak above empty window   " << Size(peak) << "   target <= 64 MB   "
        << (peak <= kMemoryLimit ? "MET" : "MISSED") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kMemoryProbeFlag) == 0) {
        QApplication application(argc, argv);
        return RunMemoryProbe(argc, argv);
    }

    std::vector<char*> args = WithDefaultFlags(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    QApplication application(count, args.data());
    KeepWindowFromRealGame();

    RegisterSized("WindowFill", WindowFill, {10000, 100000});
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
    PrintMemory(std::cout, MeasureWindowMemory("/proc/self/exe", BenchCache(kMemoryEntries)));
    benchmark::Shutdown();
    return 0;
}
