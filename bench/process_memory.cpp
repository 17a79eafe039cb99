/*
 * Reads this process's resident sizes from /proc/self/status and resets the peak through
 * /proc/self/clear_refs.
 */
#include "bench/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace varnhold::bench {

ResidentSize ReadResidentSize() {
    ResidentSize size;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name;
        uint64_t kilobytes = 0;
        // A line such as "VmRSS: 1234 kB" yields the name and kilobytes; a field never found stays
        // 0.
        fields >> name >> kilobytes;
        if (name == "VmRSS:")
            size.current = kilobytes * 1024;
        else if (name == "VmHWM:")
            size.peak = kilobytes * 1024;
    }
    return size;
}

bool ResetPeakResidentSize() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing "5" asks the kernel to reset the peak resident size.
    clear << "5\n";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace varnhold::bench
