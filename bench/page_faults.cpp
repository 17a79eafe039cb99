/*
 * Sums the minor and major page faults that getrusage reports for this process.
 */
#include "bench/page_faults.h"

#include <sys/resource.h>

namespace varnhold::bench {

int64_t PageFaultsSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

}  // namespace varnhold::bench
