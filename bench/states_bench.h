#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// The window's list of the generated cache of state.range(0) entries, drawn; then the time
// until every item's state is known, worked out off the window's thread while the window
// handles its events. Beside it, the floor: each stored file opened and its first 4 KiB read,
// one after the other. Counters: "floor_ms", "x_floor", and "state_bytes_per_entry", the
// memory the states keep.
void StatesKnown(benchmark::State& state);

}  // namespace varnhold::bench
