// What a cached package holds, read for info and preview on a 4 MB map, beside what reading
// its header alone costs; then the ratios its targets are stated in.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/bench_setup.h"
#include "bench/contents_bench.h"
#include "bench/ratio_report.h"

using namespace varnhold::bench;

int main(int argc, char** argv) {
    std::vector<char*> args = WithDefaultFlags(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    RegisterSized("InfoProcess", InfoProcess, {});
    RegisterSized("PreviewProcess", PreviewProcess, {});
    RegisterSized("ContentsRead", ContentsRead, {});
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto counter = [&](const char* name, const char* counter) {
        return reporter.MedianCounter(name, counter);
    };
    std::ostream& out = std::cout;
    PrintSummaryHeading(out);
    PrintRatio(out, "varnhold-cli info with the facts / check of the header (processes)",
               counter("InfoProcess", "x_check"), 1.3);
    PrintRatio(out, "share of the map info reads", counter("ContentsRead", "read_share"), 0.1);
    PrintRatio(out, "varnhold-cli preview of the screenshot / info (processes)",
               counter("PreviewProcess", "x_info"), 2.0);
    PrintRatio(out, "contents read / header read (in one process)",
               counter("ContentsRead", "x_header"), 0);
    benchmark::Shutdown();
    return 0;
}
