#pragma once

// A fixed set of threads for independent tasks, such as the codecs' blocks (the zlib chunks of
// a .uz2, the sorted blocks of a .uz). One pool serves any number of callers, from several
// threads at once, so packing many files at a time keeps every core busy without more threads
// than cores. Plain standard C++: nothing of the system beyond std::thread.
//
// Tasks run in the order they were submitted. A task must never wait for another task of the
// same pool (the codecs' tasks never do); a caller waits for its tasks on its own thread,
// which therefore must not be one of the pool's.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace varnhold {

class WorkerPool {
public:
    // `threads` of 0 means one per core the system reports (at least one).
    explicit WorkerPool(unsigned threads = 0);
    // Runs what was submitted to its end, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }
    // Queues `task`; the future is ready when it has run and holds what it threw, if anything.
    std::future<void> Submit(std::function<void()> task);

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace varnhold
