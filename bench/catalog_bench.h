#pragma once

#include <benchmark/benchmark.h>

namespace varnhold::bench {

// ReadCacheCatalog on the generated cache of state.range(0) entries, each iteration on fresh
// memory (see Heap), beside the floor for the same work (see ReadIndexFloor): the counters
// "floor_ms" and "x_floor" (the median ratio of catalog to floor, read by read).
void CatalogRead(benchmark::State& state);

// The same with the memory of the previous iteration reused.
void CatalogReadReused(benchmark::State& state);

// ReadCacheCatalog on fresh memory beside the folder-read floor (see ReadIndexAndFolderFloor):
// the counters "folder_ms" and "x_folder".
void CatalogReadVsFolder(benchmark::State& state);

}  // namespace varnhold::bench
