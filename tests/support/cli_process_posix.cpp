/*
 * Starts test programs as POSIX child processes, each in a session of its own. RunProgram writes
 * the input into a pipe before starting the child, reads both outputs with poll until each closes,
 * then reaps the child. RunOnTerminal runs the child under forkpty and writes answers as questions
 * appear in what it shows. StartedProgram keeps one child running behind two pipes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/cli_process.h"
#include "tests/support/file_permissions.h"

namespace varnhold::test {

namespace {

// Gives the null-ended char* array that execve and posix_spawn take. Each pointer points into
// `texts`, which must not change until the child has started.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An exit gives its own code, and a signal gives 128 plus its number, so a child ended by SIGKILL
// (9) gives 137.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return 128 + WTERMSIG(waitStatus);
}

// Exit status of a child that could not be held to file permissions.
constexpr int kCannotObeyPermissions = 125;

// posix_spawn cannot set a limit, a working folder or capabilities, so a child that needs one
// is forked and sets its own.
pid_t ForkChild(const std::string& program, const ProgramRun& run, int in, int out, int err,
                char* const* argv, char* const* envp) {
    // In the child, each step after fork that fails leaves with _exit: 126 for a failed setup
    // step, 127 when execve fails.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();  // no controlling terminal, as for every other child here
        ::dup2(in, STDIN_FILENO);
        if (run.outputFile) {
            // There is no O_CREAT, so the output file must already exist. The copy dup2 makes
            // loses O_CLOEXEC and so survives execve.
            const int file = ::open(run.outputFile->c_str(), O_WRONLY | O_CLOEXEC);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0)
                ::_exit(126);
        } else {
            ::dup2(out, STDOUT_FILENO);
        }
        ::dup2(err, STDERR_FILENO);
        if (run.fileSizeLimit) {
            const auto limit = static_cast<rlim_t>(*run.fileSizeLimit);
            const rlimit fileSize{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                ::_exit(126);
        }
        if (!run.folder.empty() && ::chdir(run.folder.c_str()) != 0)
            ::_exit(126);
        if (run.obeyFilePermissions && !ObeyFilePermissionsAfterExec())
            ::_exit(kCannotObeyPermissions);
        ::execve(program.c_str(), argv, envp);
        ::_exit(127);
    }
    return pid;
}

}  // namespace

// HOME falls back to the prefix when `home` is empty. Sanitizer settings are passed on only when
// the test itself has them, so otherwise the child gets just these three variables.
std::vector<std::string> ChildEnvironment(const std::string& winePrefix, const std::string& home) {
    std::vector<std::string> env = {"WINEPREFIX=" + winePrefix,
                                    "HOME=" + (home.empty() ? winePrefix : home),
                                    "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

CliOutcome RunProgram(const std::string& program, const ProgramRun& run) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = ChildEnvironment(run.winePrefix, run.home);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);

    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the parent's ends out of the program. The child's ends reach it only as
    // copies on descriptors 0, 1 and 2.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    // The input is a few bytes, well under what a pipe holds. It is written before the child
    // starts: a child that never reads it may end before a later write, which would then
    // raise SIGPIPE here.
    if (!run.input.empty()) {
        EXPECT_EQ(::write(in[1], run.input.data(), run.input.size()),
                  static_cast<ssize_t>(run.input.size()));
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // The child's standard output then opens the existing file. The out pipe's write end closes in
    // the child at exec, so the pipe gives end of file and outcome.out stays empty.
    if (run.outputFile) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputFile->c_str(),
                                           O_WRONLY, 0);
    } else {
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int spawned = 0;
    // Any of these three needs ForkChild, which ignores the file actions and attributes and does
    // the same steps itself. errno is taken straight after a failed fork.
    if (run.fileSizeLimit || !run.folder.empty() || run.obeyFilePermissions) {
        pid =
            ForkChild(program, run, in[0], out[1], err[1], argvPointers.data(), envPointers.data());
        spawned = pid > 0 ? 0 : errno;
    } else {
        spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argvPointers.data(),
                                envPointers.data());
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    CliOutcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        for (int fd : {in[1], out[0], err[0]})
            ::close(fd);
        return outcome;
    }
    ::close(in[1]);

    // With in[1] closed, the child meets end of input after `input`. Both pipes are polled
    // together, sinks[i] filling from fds[i], so neither output can fill up while the other is
    // awaited.
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int waitStatus = 0;
    ::waitpid(pid, &waitStatus, 0);
    outcome.status = StatusOf(waitStatus);
    return outcome;
}

CliOutcome RunOnTerminal(const std::string& program, const ProgramRun& run,
                         const std::vector<std::string>& answers,
                         const std::optional<std::string>& errorFile,
                         const std::function<void(size_t)>& beforeAnswer) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = ChildEnvironment(run.winePrefix, run.home);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);

    int master = -1;
    // forkpty gives the child the terminal as its standard handles and controlling terminal, in a
    // new session. The parent talks to it through `master`.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (errorFile) {
            const int fd = ::open(errorFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0)
                ::_exit(126);
        }
        ::execve(program.c_str(), argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    CliOutcome outcome;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return outcome;
    }

    size_t answered = 0;
    std::string shown;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        // Only a guard against a hang should a question never come; no timing is measured.
        const int ready = ::poll(&fd, 1, 60'000);
        // After sixty seconds with no output the child is killed, and its status is then 137.
        if (ready == 0) {
            ADD_FAILURE() << "no progress from the child; it showed:\n" << shown;
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;  // EIO once the child has closed the terminal
        shown.append(buffer, static_cast<size_t>(got));

        // A question ends with the answers it takes: "[y/N]", or the replace question's.
        size_t questions = 0;
        // Questions are counted over everything shown so far, so one split across two reads counts
        // once it is complete. `answered` only grows, so each question is answered once. For
        // example, two "[y/N]" and one "[q]uit: " make 3.
        for (const std::string_view ending : {"[y/N]", "[q]uit: "}) {
            for (size_t at = shown.find(ending); at != std::string::npos;
                 at = shown.find(ending, at + 1)) {
                ++questions;
            }
        }
        while (answered < questions) {
            // Answers are written as given, so each must carry its own line end. Past the last
            // answer a bare newline is written and the test fails.
            const std::string answer = answered < answers.size() ? answers[answered] : "\n";
            if (answered >= answers.size())
                ADD_FAILURE() << "an unexpected question";
            if (beforeAnswer)
                beforeAnswer(answered);
            EXPECT_EQ(::write(master, answer.data(), answer.size()),
                      static_cast<ssize_t>(answer.size()));
            ++answered;
        }
    }
    ::close(master);
    int waitStatus = 0;
    ::waitpid(pid, &waitStatus, 0);
    outcome.status = StatusOf(waitStatus);
    // The terminal writes CR LF for the child's newlines. Every \r is removed, including any the
    // child wrote itself.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    outcome.out = shown;
    return outcome;
}

// pid stays -1 when the child did not start, so Kill does nothing and Wait returns -1. waitStatus
// keeps the first reaped status, because a process can be reaped only once.
struct StartedProgram::Impl {
    pid_t pid = -1;
    int input = -1;
    FILE* output = nullptr;
    std::optional<int> waitStatus;
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ChildEnvironment(ProgramRun().winePrefix);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (::posix_spawn(&impl_->pid, program.c_str(), &actions, &attributes, argvPointers.data(),
                      envPointers.data()) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        impl_->pid = -1;
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The input's write end stays open until the destructor, so a child reading its input waits
    // until then. The output end is wrapped in a FILE for ReadLine.
    impl_->input = in[1];
    impl_->output = ::fdopen(out[0], "r");
}

// Ending the input first lets a child that reads to end of input finish, so Wait is not left
// waiting on it forever. The stream closes only after the child is reaped.
StartedProgram::~StartedProgram() {
    if (impl_->input >= 0)
        ::close(impl_->input);
    Wait();
    if (impl_->output != nullptr)
        ::fclose(impl_->output);
}

std::string StartedProgram::ReadLine() {
    std::string line;
    // Reads through stdio's buffer up to a newline, which is dropped. At end of output a last line
    // without a newline still comes back, and each later call gives "".
    for (int ch; impl_->output != nullptr && (ch = std::fgetc(impl_->output)) != EOF;) {
        if (ch == '\n')
            break;
        line += static_cast<char>(ch);
    }
    return line;
}

void StartedProgram::Kill() {
    if (impl_->pid > 0 && !impl_->waitStatus)
        ::kill(impl_->pid, SIGKILL);
}

int StartedProgram::Wait() {
    if (impl_->pid <= 0)
        return -1;
    if (!impl_->waitStatus) {
        int status = 0;
        while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        impl_->waitStatus = status;
    }
    return StatusOf(*impl_->waitStatus);
}

bool StartedProgram::WaitKilled() {
    Wait();
    // Only a death by SIGKILL counts, whoever sent it. A child that exits with code 137 itself
    // gives the same Wait number but false here.
    return impl_->waitStatus && WIFSIGNALED(*impl_->waitStatus) &&
           WTERMSIG(*impl_->waitStatus) == SIGKILL;
}

long StartedProgram::Id() const {
    return impl_->pid;
}

}  // namespace varnhold::test
