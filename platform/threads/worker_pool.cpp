/*
 * Each worker runs Serve, taking tasks from one shared deque guarded by one mutex and condition
 * variable. Submit wraps each task in a packaged_task so its completion or exception reaches the
 * caller's future.
 */
#include "platform/threads/worker_pool.h"

#include <algorithm>
#include <utility>

namespace varnhold {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so a worker between its check and its wait cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::future<void> WorkerPool::Submit(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(packaged));
    }
    wake_.notify_one();
    return done;
}

void WorkerPool::Serve() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Empty here means stopping_ is set, so every queued task is run before a worker
            // leaves.
            if (queue_.empty())
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run outside the lock so other workers can take tasks meanwhile.
        task();
    }
}

}  // namespace varnhold
