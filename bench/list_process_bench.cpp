/*
 * Times whole runs of the tool's list command against the floor program over the same generated
 * cache, whose entry count comes from the benchmark's range. TimeList builds both command lines
 * and runs each once untimed. It then lets PairedTiming alternate them each iteration and set the
 * counters. The Wine-prefix variant passes no game option and sets a prefix for the runs instead.
 */
#include "bench/list_process_bench.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_caches.h"
#include "bench/child_process.h"
#include "bench/paired_timing.h"
#include "bench/wine_prefix_fixture.h"

namespace varnhold::bench {

namespace {

// Times `list` with `options` beside the floor; with `prefix`, $WINEPREFIX names it for both.
void TimeList(benchmark::State& state, const std::vector<std::string>& options,
              const std::string& prefix) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    const char* other = std::getenv("VARNHOLD_BENCH_CLI");  // another build to time instead
    const std::string cli = other != nullptr ? other : BesideThisProgram("varnhold-cli");
    const std::string floorProgram = BesideThisProgram("varnhold_list_floor");
    // Held in an optional so it stays set through every run below and goes at the function's end;
    // an empty prefix sets nothing.
    std::optional<WinePrefixSetting> setting;
    if (!prefix.empty())
        setting.emplace(prefix);
    PairedTiming timing("folder", Heap::Reused);
    bool ok = true;
    std::vector<std::string> command = {cli, "list"};
    command.insert(command.end(), options.begin(), options.end());
    const auto list = [&] { ok = RunQuietly(command) && ok; };
    const auto floor = [&] {
        ok = RunQuietly({floorProgram, cache.indexPath, cache.cacheFolder}) && ok;
    };
    list();  // untimed: both read a warm page cache
    floor();
    for (auto _ : state)
        timing.Run(state, list, floor);
    timing.Report(state);
    // Items count cache entries, so 1000 entries over 50 iterations give 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (!ok)
        state.SkipWithError(("cannot run " + cli + " or " + floorProgram).c_str());
}

}  // namespace

void ListProcess(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    TimeList(state, {"--game", cache.gameFolder}, "");
}

void ListProcessWinePrefix(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    // The prefix name carries the entry count, so each cache size gets its own prefix.
    const std::string prefix = WinePrefixFor(
        cache.gameFolder, "list-prefix-" + std::to_string(cache.entries), kFreshPrefixKeys);
    TimeList(state, {}, prefix);
}

}  // namespace varnhold::bench
