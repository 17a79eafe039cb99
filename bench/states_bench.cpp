/*
 * Benchmarks how long the window's list takes to know every item's state, against a floor of raw
 * reads over the same stored files. The stored paths come from the cache catalog before any
 * timing. The window is shown, filled and drawn once. Each iteration then asks for the states and
 * runs the event loop until they are known, paired with one pass of ReadEachStart.
 */
#include "bench/states_bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_caches.h"
#include "bench/paired_timing.h"
#include "catalog/cache_catalog.h"
#include "game/game_install.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main.h"

namespace varnhold::bench {

namespace {

// Opens each file and reads its first 4 KiB: what any look at each stored file costs at least.
size_t ReadEachStart(const std::vector<std::string>& paths) {
    size_t bytes = 0;
    char buffer[4096];
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is skipped and a failed read (-1) adds 0, so the total is 0
        // only when no file gave a single byte.
        if (fd < 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        bytes += got > 0 ? static_cast<size_t>(got) : 0;
        ::close(fd);
    }
    return bytes;
}

}  // namespace

void StatesKnown(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    std::vector<std::string> paths;
    const StoredFileNaming naming = StoredFileNamingOf(DescribeGameFolder(cache.gameFolder));
    for (const CacheEntry& entry : ReadCacheCatalog(cache.indexPath, cache.cacheFolder, naming))
        paths.emplace_back(entry.StoredPath);

    PairedTiming timing("floor", Heap::Fresh);
    TForm1 form(std::make_shared<ScriptedDialogs>());
    form.show();
    QCoreApplication::processEvents();
    CacheDir = cache.cacheFolder;
    form.LoadCacheIndex(cache.indexPath);
    QCoreApplication::processEvents();  // drawn: from now on the states start at once
    const GameInstall game = DescribeGameFolder(cache.gameFolder);

    bool known = false;
    const auto states = [&] {
        form.FileList->WorkOutStates(game);
        // Each pass waits at most 5 ms for events, which lets the states worked out off this
        // thread come in without a busy loop.
        while (!form.FileList->StatesKnown())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        known = true;
    };
    size_t read = 0;
    const auto floor = [&] { read = ReadEachStart(paths); };
    for (auto _ : state)
        timing.Run(state, states, floor);
    timing.Report(state);
    state.counters["state_bytes_per_entry"] =
        static_cast<double>(form.FileList->StateBytes()) / static_cast<double>(cache.entries);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Known stays false if no iteration ran, and the list must also hold exactly the generated
    // number of entries.
    if (!known || read == 0 || static_cast<size_t>(form.FileList->Count()) != cache.entries)
        state.SkipWithError("the states or the floor did not see every file");
}

}  // namespace varnhold::bench
