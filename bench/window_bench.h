#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// The window shown (offscreen) fills its list from the generated cache of state.range(0)
// entries: LoadCacheIndex, then the events that lay the list out and paint it. Beside it, the
// catalog read it is built on: the counters "catalog_ms" and "x_catalog" (the median ratio of
// window to catalog, fill by fill).
void WindowFill(benchmark::State& state);

// Points the window's start-up search at an empty Wine prefix, so that it never lists the
// cache of a game installed on this machine.
void KeepWindowFromRealGame();

}  // namespace varnhold::bench
