#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// On a generated 4 MB map (2,500 objects, a 512 × 256 DXT1 screenshot) in a game of its own:
// `varnhold-cli info` of it, with its facts, beside `varnhold-cli check` of the same game,
// which reads that one map's header alone ("check_ms", "x_check"), whole processes.
void InfoProcess(benchmark::State& state);
// `varnhold-cli preview` of the map's screenshot to PNG beside `varnhold-cli info` of it
// ("info_ms", "x_info"), whole processes.
void PreviewProcess(benchmark::State& state);
// In one process: the map's contents read (the header and tables, then its facts) beside its
// header alone ("header_ms", "x_header"), and the share of the file the contents read
// ("read_share").
void ContentsRead(benchmark::State& state);

}  // namespace varnhold::bench
