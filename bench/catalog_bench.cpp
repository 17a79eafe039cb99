#include "bench/catalog_bench.h"

#include <string>

#include "bench/bench_caches.h"
#include "bench/index_floor.h"
#include "bench/paired_timing.h"
#include "catalog/cache_catalog.h"

namespace varnhold::bench {

namespace {

enum class Floor { StatEachKey, ReadFolderOnce };

void Measure(benchmark::State& state, Heap heap, Floor floorKind = Floor::StatEachKey) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    const bool statFloor = floorKind == Floor::StatEachKey;
    PairedTiming timing(statFloor ? "floor" : "folder", heap);
    size_t catalogFound = 0;
    size_t floorFound = 0;
    // The stored files named as the program names them for this folder, looked up untimed.
    const StoredFileNaming naming = StoredFileNamingOf(DescribeGameFolder(cache.gameFolder));
    const auto catalog = [&] {
        catalogFound = ReadCacheCatalog(cache.indexPath, cache.cacheFolder, naming).size();
    };
    const auto floor = [&] {
        floorFound = statFloor ? ReadIndexFloor(cache.indexPath, cache.cacheFolder)
                               : ReadIndexAndFolderFloor(cache.indexPath, cache.cacheFolder);
    };
    catalog();  // untimed, so that a reused heap starts warm
    floor();

    for (auto _ : state)
        timing.Run(state, catalog, floor);
    timing.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // A read that finds the wrong number of files measured nothing worth comparing.
    if (catalogFound != cache.entries || floorFound != cache.entries)
        state.SkipWithError(("found " + std::to_string(catalogFound) + " and " +
                             std::to_string(floorFound) + " of " + std::to_string(cache.entries) +
                             " stored files")
                                .c_str());
}

}  // namespace

void CatalogRead(benchmark::State& state) {
    Measure(state, Heap::Fresh);
}
void CatalogReadReused(benchmark::State& state) {
    Measure(state, Heap::Reused);
}
void CatalogReadVsFolder(benchmark::State& state) {
    Measure(state, Heap::Fresh, Floor::ReadFolderOnce);
}

}  // namespace varnhold::bench
