// varnhold_list_floor INDEX CACHE_FOLDER: the whole-process yardstick of `varnhold-cli list`:
// a program that reads the index in one go and passes once over the cache folder, and nothing
// more. Prints how many entries the folder holds.
#include <cstdio>
#include <string>

#include "bench/index_floor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varnhold_list_floor INDEX CACHE_FOLDER\n");
        return 2;
    }
    std::printf("%zu\n", varnhold::bench::ReadIndexAndFolderFloor(argv[1], argv[2]));
    return 0;
}
