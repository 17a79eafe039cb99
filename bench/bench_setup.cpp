/*
 * Holds the setup shared by the benchmark programs. RegisterSized gives a benchmark one argument
 * per cache size along with the common timing settings, and WithDefaultFlags builds the argv that
 * is then handed to benchmark::Initialize.
 */
#include "bench/bench_setup.h"

namespace varnhold::bench {

namespace {

constexpr int kRepetitions = 7;

}  // namespace

void RegisterSized(const char* name, void (*function)(benchmark::State&),
                   std::initializer_list<int64_t> entries) {
    auto* benchmark = benchmark::RegisterBenchmark(name, function);
    for (const int64_t n : entries)
        benchmark->Arg(n);
    benchmark->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
}

std::vector<char*> WithDefaultFlags(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    args.push_back(argv[0]);
    args.push_back(interleave);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    // The trailing null keeps the array shaped like argv; callers pass size() - 1 as the count.
    args.push_back(nullptr);
    return args;
}

}  // namespace varnhold::bench
