#include "window_memory.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <iostream>
#include <memory>
#include <sstream>

#include "main.h"
#include "process_memory.h"
#include "scripted_dialogs.h"

extern char** environ;

namespace varnhold::bench {

std::optional<WindowMemory> MeasureWindowMemory(const std::string& self,
                                                const GeneratedCache& cache) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::string flag = kMemoryProbeFlag;
    std::string folder = cache.cacheFolder;
    std::string index = cache.indexPath;
    std::string program = self;
    char* const argv[] = {program.data(), flag.data(), folder.data(), index.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            output.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;

    WindowMemory memory;
    std::istringstream fields(output);
    int reset = 0;
    size_t listed = 0;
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
