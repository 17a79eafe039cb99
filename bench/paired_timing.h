#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/heap_regime.h"
#include "bench/page_faults.h"

namespace varnhold::bench {

// Times a piece of work and its yardstick one right after the other in every iteration, the
// order flipping each time, so that both see the same moment of a shared, noisy machine. The
// iteration's time is the work's; the yardstick's time and the ratio of each pair are counters.
class PairedTiming {
public:
    // `reference` names the yardstick in the counters: "<reference>_ms", "x_<reference>". The
    // heap is prepared for `heap` before each of the two timed pieces.
    PairedTiming(std::string reference, Heap heap) : reference_(std::move(reference)), heap_(heap) {
        UseHeap(heap);
    }

    template <typename Work, typename Yardstick>
    void Run(benchmark::State& state, const Work& work, const Yardstick& yardstick) {
        double workSeconds = 0;
        double yardstickSeconds = 0;
        if (pairs_.size() % 2 == 0) {
            yardstickSeconds = Seconds(yardstick);
            workSeconds = TimeWork(work);
        } else {
            workSeconds = TimeWork(work);
            yardstickSeconds = Seconds(yardstick);
        }
        state.SetIterationTime(workSeconds);
        pairs_.push_back({workSeconds, yardstickSeconds});
    }

    // Sets the counters: the yardstick's mean time, the median of the pairs' ratios, and the
    // work's page faults per iteration.
    void Report(benchmark::State& state) const;

private:
    struct Pair {
        double work;
        double yardstick;
    };

    template <typename F>
    double Seconds(const F& f) const {
        PrepareHeap(heap_);
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    template <typename F>
    double TimeWork(const F& f) {
        PrepareHeap(heap_);
        const int64_t before = PageFaultsSoFar();
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        workFaults_ += PageFaultsSoFar() - before;
        return std::chrono::duration<double>(end - start).count();
    }

    std::string reference_;
    Heap heap_;
    std::vector<Pair> pairs_;
    int64_t workFaults_ = 0;
};

}  // namespace varnhold::bench
