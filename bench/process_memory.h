#pragma once

#include <cstdint>

namespace varnhold::bench {

// This process's resident size now (VmRSS) and at its peak (VmHWM), in bytes.
struct ResidentSize {
    uint64_t current = 0;
    uint64_t peak = 0;
};

ResidentSize ReadResidentSize();

// Sets the peak back to the size now, so that a later peak is that of what came after.
// False where the kernel does not allow it (before Linux 4.0).
bool ResetPeakResidentSize();

}  // namespace varnhold::bench
