/*
 * Turns the recorded pairs of work and yardstick times into benchmark counters; with no pairs, no
 * counters are set.
 */
#include "bench/paired_timing.h"

#include <algorithm>

namespace varnhold::bench {

void PairedTiming::Report(benchmark::State& state) const {
    if (pairs_.empty())
        return;
    std::vector<double> ratios;
    double yardstick = 0;
    for (const Pair& pair : pairs_) {
        ratios.push_back(pair.work / pair.yardstick);
        yardstick += pair.yardstick;
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    // The median of the ratios: 1.1, 1.2, 1.3 and 2.0 give 1.25.
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    const auto count = static_cast<double>(n);
    // The yardstick's mean time in milliseconds.
    state.counters[reference_ + "_ms"] = 1000 * yardstick / count;
    state.counters["x_" + reference_] = median;
    state.counters["faults"] = static_cast<double>(workFaults_) / count;
}

}  // namespace varnhold::bench
