#pragma once

#include <cstdint>

namespace varnhold::bench {

// Page faults this process has taken so far (minor and major). On a virtual machine a fault
// can cost several microseconds, so they explain much of what fresh memory costs.
int64_t PageFaultsSoFar();

}  // namespace varnhold::bench
