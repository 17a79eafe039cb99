#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/cache_generator.h"

namespace varnhold::bench {

// How long the program takes, as a whole process, from its start until its window is on the
// screen with the list drawn: once with the game's cache empty and once with a large cache,
// runs alternating. Seconds, one per run.
struct TimeToVisible {
    std::vector<double> empty;
    std::vector<double> large;
    std::vector<double> ratios;  // large / empty, pair by pair
};

// The first argument that makes this program a time-to-visible probe.
inline constexpr const char* kVisibleProbeFlag = "--window-visible-probe";

// Starts this program (`self`) `pairs` times on each cache, the order flipping every pair; the
// game folder is found at start as the program finds it, through a Wine prefix's registry.
// nullopt when a probe failed or listed a wrong number of files.
std::optional<TimeToVisible> MeasureTimeToVisible(const std::string& self,
                                                  const GeneratedCache& large, int pairs);

// The probe's side: starts as the program does (the cache read begun, then the application,
// the window, show) and prints the monotonic clock's time when the window has been drawn, then
// the number of items listed. Makes the QApplication itself.
int RunVisibleProbe(int argc, char** argv);

}  // namespace varnhold::bench
