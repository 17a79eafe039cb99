#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/cache_generator.h"

namespace varnhold::bench {

// Resident sizes of a fresh process holding the window (shown offscreen): with its list empty,
// and with the list filled from a cache. The peak is the highest resident size while the
// list was filled; when the kernel cannot reset the peak, it counts start-up too.
struct WindowMemory {
    uint64_t emptyWindow = 0;
    uint64_t filledWindow = 0;
    uint64_t peakWhileFilling = 0;
    bool peakReset = false;
};

// The first argument that makes this program a memory probe instead of a benchmark run.
inline constexpr const char* kMemoryProbeFlag = "--window-memory-probe";

// Starts this program (`self`) again as a probe, so nothing the benchmarks left in this heap
// counts, and returns what it measured; nullopt when the probe failed.
std::optional<WindowMemory> MeasureWindowMemory(const std::string& self,
                                                const GeneratedCache& cache);

// The probe's side: argv is {program, kMemoryProbeFlag, cache folder, index path}. Needs the
// QApplication made; prints its figures on standard output.
int RunMemoryProbe(int argc, char** argv);

}  // namespace varnhold::bench
