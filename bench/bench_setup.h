#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace varnhold::bench {

// Registers a benchmark taking the number of cache entries as its argument, timed as every
// benchmark here is: wall time taken by PairedTiming, in milliseconds, over several
// repetitions, their median shown.
void RegisterSized(const char* name, void (*function)(benchmark::State&),
                   std::initializer_list<int64_t> entries);

// The command line with the run's defaults in front, so that what the user passes wins:
// repetitions interleaved at random, as the machine is shared and its speed drifts.
std::vector<char*> WithDefaultFlags(int argc, char** argv);

}  // namespace varnhold::bench
