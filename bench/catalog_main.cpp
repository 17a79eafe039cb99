// The catalog read beside its floor, on caches of 1,000, 10,000 and 100,000 entries, then the
// ratios its targets are stated in.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/bench_setup.h"
#include "bench/catalog_bench.h"
#include "bench/list_process_bench.h"
#include "bench/ratio_report.h"

using namespace varnhold::bench;

int main(int argc, char** argv) {
    std::vector<char*> args = WithDefaultFlags(argc, argv);
    // The count leaves out the trailing null. Initialize lowers it as it removes the flags it
    // recognises, so the check below sees only the arguments that are left.
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    // Each size becomes a benchmark of its own named Name/size, for example "CatalogRead/1000",
    // and that is the key the summary below looks it up by.
    RegisterSized("CatalogRead", CatalogRead, {1000, 10000, 100000});
    RegisterSized("CatalogReadReused", CatalogReadReused, {100000});
    RegisterSized("CatalogReadVsFolder", CatalogReadVsFolder, {100000});
    RegisterSized("ListProcess", ListProcess, {10000, 100000});
    RegisterSized("ListProcessWinePrefix", ListProcessWinePrefix, {100000});
    // The reporter is handed to the run so that the medians can be read back by name once every
    // benchmark has finished.
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto time = [&](const char* name) { return reporter.Median(name); };
    const auto counter = [&](const char* name, const char* counter) {
        return reporter.MedianCounter(name, counter);
    };
    std::ostream& out = std::cout;
    PrintSummaryHeading(out);
    // Counters named x_floor are already ratios and are passed alone; further on, some lines pass
    // two medians instead, which are divided.
    PrintRatio(out, "catalog / floor at 1,000", counter("CatalogRead/1000", "x_floor"), 1.5);
    PrintRatio(out, "catalog / floor at 10,000", counter("CatalogRead/10000", "x_floor"), 1.5);
    PrintRatio(out, "catalog / floor at 100,000", counter("CatalogRead/100000", "x_floor"), 1.5);
    // Each size is ten times the last, so a time ratio of 10 means the read grows in step with the
    // number of entries.
    PrintRatio(out, "catalog time, 10,000 / 1,000 entries", time("CatalogRead/10000"),
               time("CatalogRead/1000"), 10.0);
    PrintRatio(out, "catalog time, 100,000 / 10,000 entries", time("CatalogRead/100000"),
               time("CatalogRead/10000"), 10.0);
    // The floor's own growth, from its floor_ms counter, is printed so the catalog's growth can be
    // set beside that of the minimum work.
    PrintRatio(out, "floor time, 10,000 / 1,000 entries", counter("CatalogRead/10000", "floor_ms"),
               counter("CatalogRead/1000", "floor_ms"), 0);
    PrintRatio(out, "floor time, 100,000 / 10,000 entries",
               counter("CatalogRead/100000", "floor_ms"), counter("CatalogRead/10000", "floor_ms"),
               0);
    PrintRatio(out, "catalog / floor at 100,000, memory reused",
               counter("CatalogReadReused/100000", "x_floor"), 0);
    PrintRatio(out, "catalog / folder floor at 100,000",
               counter("CatalogReadVsFolder/100000", "x_folder"), 0);
    // ListProcess was registered at 10,000 and 100,000, so both of its sizes are read here; a name
    // never registered has no median to report.
    PrintRatio(out, "list --game / folder floor at 10,000 (processes)",
               counter("ListProcess/10000", "x_folder"), 0);
    PrintRatio(out, "list --game / folder floor at 100,000 (processes)",
               counter("ListProcess/100000", "x_folder"), 1.3);
    PrintRatio(out, "list, game in a Wine prefix / folder floor at 100,000",
               counter("ListProcessWinePrefix/100000", "x_folder"), 1.3);
    benchmark::Shutdown();
    return 0;
}
