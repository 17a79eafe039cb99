#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// `varnhold-cli list --game GAME` on the generated cache of state.range(0) entries, a whole
// process with its output to /dev/null, beside a whole process of varnhold_list_floor on the
// same cache (index read plus one pass over the cache folder): the counters "folder_ms" and
// "x_folder". Both programs are looked for beside this one; $VARNHOLD_BENCH_CLI names another
// varnhold-cli to time instead (an older build, for a before-and-after).
void ListProcess(benchmark::State& state);

// The same with `varnhold-cli list` alone, the game found as at start: through a Wine prefix
// ($WINEPREFIX) whose system.reg, of about the size of a fresh prefix's, names it.
void ListProcessWinePrefix(benchmark::State& state);

}  // namespace varnhold::bench
