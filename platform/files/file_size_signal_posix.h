#pragma once

// A write past the file-size limit (`ulimit -f`) fails with EFBIG, and the kernel also sends
// SIGXFSZ, which would end the whole program. Writers of files hold the signal back for the
// time they write, so that one file too large fails alone and the next is still tried.

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace varnhold {

// Blocks SIGXFSZ in this thread while it lives. The kernel sends that signal to the thread
// whose write met the limit, so a blocked one stays pending there until Drop() takes it.
// A caller that blocks the signal itself keeps it: nothing is dropped then.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        sigset_t before;
        held_ =
            ::pthread_sigmask(SIG_BLOCK, &signal_, &before) == 0 && !sigismember(&before, SIGXFSZ);
    }
    ~FileSizeSignalHeld() {
        if (held_)
            ::pthread_sigmask(SIG_UNBLOCK, &signal_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

    // Takes the signal a write past the limit raised, before it is unblocked.
    void Drop() {
        if (!held_)
            return;
        sigset_t pending;
        if (::sigpending(&pending) != 0 || !sigismember(&pending, SIGXFSZ))
            return;
        const timespec noWait{};
        while (::sigtimedwait(&signal_, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t signal_;
    bool held_ = false;
};

}  // namespace varnhold
