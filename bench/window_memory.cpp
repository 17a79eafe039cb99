/*
 * Measures the window's memory in a child run of this same program. The parent starts the probe
 * with the cache paths and parses the five figures it prints, in the order RunMemoryProbe writes
 * them.
 */
#include "bench/window_memory.h"

#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench/probe_process.h"
#include "bench/process_memory.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main.h"

namespace varnhold::bench {

std::optional<WindowMemory> MeasureWindowMemory(const std::string& self,
                                                const GeneratedCache& cache) {
    const std::optional<std::string> output =
        RunProbe(self, {kMemoryProbeFlag, cache.cacheFolder, cache.indexPath});
    if (!output)
        return std::nullopt;

    WindowMemory memory;
    std::istringstream fields(*output);
    int reset = 0;
    size_t listed = 0;
    // A short or unparsable reply, or a list that did not hold every entry, counts as a failed
    // probe.
    if (!(fields >> memory.emptyWindow >> memory.filledWindow >> memory.peakWhileFilling >> reset >>
          listed) ||
        listed != cache.entries)
        return std::nullopt;
    memory.peakReset = reset != 0;
    return memory;
}

int RunMemoryProbe(int argc, char** argv) {
    if (argc != 4)
        return 2;
    TForm1 form(std::make_shared<ScriptedDialogs>());
    form.show();
    QCoreApplication::processEvents();
    CacheDir = argv[2];

    // Read before the peak is reset, so the peak read after filling covers the fill and not
    // start-up.
    const ResidentSize empty = ReadResidentSize();
    const bool reset = ResetPeakResidentSize();
    form.LoadCacheIndex(argv[3]);
    QCoreApplication::processEvents();
    const ResidentSize filled = ReadResidentSize();
    std::cout << empty.current << " " << filled.current << " " << filled.peak << " "
              << (reset ? 1 : 0) << " " << form.FileList->Count() << "\n";
    return 0;
}

}  // namespace varnhold::bench
