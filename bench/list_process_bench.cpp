#include "bench/list_process_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_caches.h"
#include "bench/paired_timing.h"

extern char** environ;

namespace varnhold::bench {

namespace {

std::string BesideThisProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Runs a program to its end with its output to /dev/null; true when it exits with 0.
bool RunQuietly(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void ListProcess(benchmark::State& state) {
    const GeneratedCache& cache = BenchCache(static_cast<size_t>(state.range(0)));
    const char* other = std::getenv("VARNHOLD_BENCH_CLI");  // another build to time instead
    const std::string cli = other != nullptr ? other : BesideThisProgram("varnhold-cli");
    const std::string floorProgram = BesideThisProgram("varnhold_list_floor");
    PairedTiming timing("folder", Heap::Reused);
    bool ok = true;
    const auto list = [&] { ok = RunQuietly({cli, "list", "--game", cache.gameFolder}) && ok; };
    const auto floor = [&] {
        ok = RunQuietly({floorProgram, cache.indexPath, cache.cacheFolder}) && ok;
    };
    list();  // untimed: both read a warm page cache
    floor();
    for (auto _ : state)
        timing.Run(state, list, floor);
    timing.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (!ok)
        state.SkipWithError(("cannot run " + cli + " or " + floorProgram).c_str());
}

}  // namespace varnhold::bench
