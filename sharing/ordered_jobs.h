#pragma once

// Runs a codec's block jobs on a WorkerPool while the calling thread reads ahead and hands
// finished blocks on in their order. At most two jobs per pool thread are under way, so the
// memory a call holds is a few blocks per core whatever the size of the file. Without a pool
// each job runs on the calling thread when it is started.
//
// Jobs are reused: a finished job given back with Recycle keeps its buffers for the next
// block. The destructor waits for jobs still running, so a call may return early safely.

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "sharing/worker_pool.h"

namespace varnhold::sharing {

template <class Job>
class OrderedJobs {
public:
    OrderedJobs(WorkerPool* pool, std::function<void(Job&)> work)
        : pool_(pool), work_(std::move(work)), window_(pool ? 2 * size_t{pool->threads()} : 1) {}
    ~OrderedJobs() {
        for (Running& running : running_) {
            if (running.done.valid())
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
        Running running{std::move(job), {}};
        if (pool_) {
            Job* raw = running.job.get();
            running.done = pool_->Submit([this, raw] { work_(*raw); });
        } else {
            work_(*running.job);
        }
        running_.push_back(std::move(running));
    }
    // Whether the oldest job must be finished before another may start.
    bool Full() const { return running_.size() >= window_; }
    bool Pending() const { return !running_.empty(); }
    // Waits for the oldest job started and hands it back; rethrows what its work threw.
    std::unique_ptr<Job> FinishOldest() {
        Running running = std::move(running_.front());
        running_.pop_front();
        if (running.done.valid())
            running.done.get();
        return std::move(running.job);
    }

private:
    struct Running {
        std::unique_ptr<Job> job;
        std::future<void> done;
    };
    WorkerPool* pool_;
    std::function<void(Job&)> work_;
    size_t window_;
    std::deque<Running> running_;
    std::vector<std::unique_ptr<Job>> spare_;
};

}  // namespace varnhold::sharing
