#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// The mouse rested on 50 map rows in turn (each map with a 512 × 256 DXT1 screenshot, read
// and decoded for its tip), and on 50 text files' rows, in a fresh window each iteration: the
// longest the window's thread was held by one event's handling in each sweep ("map_stall_ms",
// "text_stall_ms") and their ratio ("x_text").
void TipSweep(benchmark::State& state);

}  // namespace varnhold::bench
