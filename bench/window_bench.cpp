/*
 * Benchmarks filling the window's list from a generated cache, paired with a bare catalog read of
 * the same index. One window is made and shown before timing. Each iteration empties the list
 * untimed, then PairedTiming runs the fill (the load plus the events that draw it) and the catalog
 * read. The last counts seen are checked against the cache size.
 */
#include "bench/window_bench.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_caches.h"
#include "bench/paired_timing.h"
#include "bench/run_folder.h"
#include "catalog/cache_catalog.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main.h"

namespace varnhold::bench {

void KeepWindowFromRealGame() {
    const std::string prefix = RunFolder() + "/empty-wine-prefix";
    std::filesystem::create_directories(prefix);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

void WindowFill(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    PairedTiming timing("catalog", Heap::Fresh);  // as CatalogRead
    TForm1 form(std::make_shared<ScriptedDialogs>());
    form.show();
    QCoreApplication::processEvents();
    CacheDir = cache.cacheFolder;  // after the start-up search, which clears it

    int listed = 0;
    size_t found = 0;
    const auto fill = [&] {
        form.LoadCacheIndex(cache.indexPath);
        QCoreApplication::processEvents();
        listed = form.FileList->Count();
    };
    // Worked out once, outside the timed lambda, so the catalog side times the read alone.
    const StoredFileNaming naming = StoredFileNamingOf(DescribeGameFolder(cache.gameFolder));
    const auto catalog = [&] {
        found = ReadCacheCatalog(cache.indexPath, cache.cacheFolder, naming).size();
    };
    for (auto _ : state) {
        // Emptying the list is not part of filling it, and is not timed.
        form.FileList->Clear();
        QCoreApplication::processEvents();
        timing.Run(state, fill, catalog);
    }
    timing.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (static_cast<size_t>(listed) != cache.entries || found != cache.entries)
        state.SkipWithError(("listed " + std::to_string(listed) + " and read " +
                             std::to_string(found) + " of " + std::to_string(cache.entries) +
                             " files")
                                .c_str());
}

}  // namespace varnhold::bench
