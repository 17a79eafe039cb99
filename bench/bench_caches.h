#pragma once

#include <cstddef>

#include "bench/cache_generator.h"

namespace varnhold::bench {

// This run's generated cache of that many entries, in the run folder: made at the first call
// (or found complete, when another program of the run made it) and reused afterwards.
const GeneratedCache& BenchCache(size_t entries);

}  // namespace varnhold::bench
