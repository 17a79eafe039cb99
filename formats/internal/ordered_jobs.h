#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Runs a codec's block jobs on a WorkerPool while the calling thread reads ahead and hands
// finished blocks on in their order. At most two jobs per pool thread are under way, so the
// memory a call holds is a few blocks per core whatever the size of the file. Without a pool
// each job runs on the calling thread when it is started.
//
// When the caller comes to the oldest job before any pool thread has taken it (the pool busy
// with other calls, or its threads not yet scheduled on a loaded machine), the caller runs it
// itself instead of waiting: a call never stalls behind a queue.
//
// Jobs are reused: a finished job given back with Recycle keeps its buffers for the next
// block. The destructor waits for jobs a pool thread is running, so a call may return early
// safely.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

template <class Job>
class OrderedJobs {
public:
    OrderedJobs(WorkerPool* pool, std::function<void(Job&)> work)
        : pool_(pool), work_(std::move(work)), window_(pool ? 2 * size_t{pool->threads()} : 1) {}
    ~OrderedJobs() {
        for (Running& running : running_) {
            if (running.claim && !Claim(*running.claim, kByCaller))
                running.done.wait();
        }
    }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // A job to fill before Start: one given back earlier, or a new one.
    std::unique_ptr<Job> Take() {
        if (spare_.empty())
            return std::make_unique<Job>();
        std::unique_ptr<Job> job = std::move(spare_.back());
        spare_.pop_back();
        return job;
    }
    void Recycle(std::unique_ptr<Job> job) { spare_.push_back(std::move(job)); }

    void Start(std::unique_ptr<Job> job) {
        Running running{std::move(job), {}, {}};
        if (pool_) {
            // Whoever claims the job first runs it; the other leaves it alone.
            running.claim = std::make_shared<std::atomic<int>>(kFree);
            Job* raw = running.job.get();
            running.done = pool_->Submit([this, raw, claim = running.claim] {
                if (Claim(*claim, kByPool))
                    work_(*raw);
            });
        } else {
            work_(*running.job);
        }
        running_.push_back(std::move(running));
    }
    // Whether the oldest job must be finished before another may start.
    bool Full() const { return running_.size() >= window_; }
    bool Pending() const { return !running_.empty(); }
    // Finishes the oldest job started (running it here if no pool thread has taken it) and
    // hands it back; rethrows what its work threw.
    std::unique_ptr<Job> FinishOldest() {
        Running running = std::move(running_.front());
        running_.pop_front();
        if (running.claim && Claim(*running.claim, kByCaller))
            work_(*running.job);
        else if (running.done.valid())
            running.done.get();
        return std::move(running.job);
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kByPool = 1;
    static constexpr int kByCaller = 2;
    static bool Claim(std::atomic<int>& claim, int by) {
        int free = kFree;
        return claim.compare_exchange_strong(free, by);
    }

    struct Running {
        std::unique_ptr<Job> job;
        std::future<void> done;
        std::shared_ptr<std::atomic<int>> claim;  // none without a pool
    };
    WorkerPool* pool_;
    std::function<void(Job&)> work_;
    size_t window_;
    std::deque<Running> running_;
    std::vector<std::unique_ptr<Job>> spare_;
};

}  // namespace varnhold::formats
