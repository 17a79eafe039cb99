#pragma once

#include <functional>
#include <memory>

namespace varnhold {

// A thread for work done beside the caller's, such as listing a folder while the caller reads
// an index: both are meant to run at once from the first moment. Linux queues a new thread on
// its creator's processor and moves it only at the next balancing, a few milliseconds on, so
// for that long the two take turns on one processor while another stands idle; this thread
// starts on another of the processors the process may use, then may run on any of them.
class BesideThread {
public:
    // Starts `body`, which must not throw. Throws std::system_error when no thread can be
    // started.
    explicit BesideThread(std::function<void()> body);
    // Waits for the body to end.
    ~BesideThread();
    BesideThread(const BesideThread&) = delete;
    BesideThread& operator=(const BesideThread&) = delete;

    struct Running;  // each system's own

private:
    std::unique_ptr<Running> running_;
};

}  // namespace varnhold
