#include "bench/list_process_bench.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_caches.h"
#include "bench/child_process.h"
#include "bench/paired_timing.h"

namespace varnhold::bench {

void ListProcess(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    const char* other = std::getenv("VARNHOLD_BENCH_CLI");  // another build to time instead
    const std::string cli = other != nullptr ? other : BesideThisProgram("varnhold-cli");
    const std::string floorProgram = BesideThisProgram("varnhold_list_floor");
    PairedTiming timing("folder", Heap::Reused);
    bool ok = true;
    const auto list = [&] { ok = RunQuietly({cli, "list", "--game", cache.gameFolder}) && ok; };
    const auto floor = [&] {
        ok = RunQuietly({floorProgram, cache.indexPath, cache.cacheFolder}) && ok;
    };
    list();  // untimed: both read a warm page cache
    floor();
    for (auto _ : state)
        timing.Run(state, list, floor);
    timing.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (!ok)
        state.SkipWithError(("cannot run " + cli + " or " + floorProgram).c_str());
}

}  // namespace varnhold::bench
