#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// Runs a decoder's block jobs on a WorkerPool and hands the finished ones on in the order they
// were started, on whichever thread finishes the oldest: the stages after the blocks (decoding
// runs, writing the original) then run beside the calling thread's reading instead of taking
// turns with it. One thread at a time hands on; a job that finishes while another thread is
// handing on is left for that thread, which looks again after each job, so nothing ever waits
// inside the pool. At most two jobs per pool thread are started and not yet handed on, so the
// memory a call holds is a few blocks per core whatever the size of the file.
//
// The calling thread never sits idle while work is left: when the window is full, or at the
// end, it runs the oldest job no pool thread has taken yet. With a pool of one thread fewer
// than the cores, every core then has one thread of the call and none of them takes turns
// with another on one core (which the system's scheduler, seeing threads that keep waking
// each other, otherwise tends to arrange). Without a pool each job runs and is handed on on
// the calling thread when it is started.
//
// Handing on stops at the first job the hand-on refuses (or whose work threw): no later job is
// handed on, and Start and FinishAll then return false (or rethrow what was thrown, on the
// calling thread). The destructor waits for jobs the pool is still running, so a call may
// return early safely. Jobs are reused: each keeps its buffers for a later block.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

template <class Job>
class HandedOnJobs {
public:
    HandedOnJobs(WorkerPool* pool, std::function<void(Job&)> work, std::function<bool(Job&)> handOn)
        : pool_(pool),
          work_(std::move(work)),
          handOn_(std::move(handOn)),
          window_(pool ? 2 * size_t{pool->threads()} : 1) {}
    ~HandedOnJobs() {
        std::unique_lock lock(sync_->mutex);
        sync_->progressed.wait(lock, [this] { return sync_->running == 0 && !handing_; });
    }
    HandedOnJobs(const HandedOnJobs&) = delete;
    HandedOnJobs& operator=(const HandedOnJobs&) = delete;

    // The most jobs Take makes for a caller that fills one at a time: the window, and the one
    // being filled. A caller may give each its own share of memory set aside for them all.
    size_t most() const { return window_ + 1; }

    // A job to fill before Start: one handed on earlier, or a new one.
    std::unique_ptr<Job> Take() {
        std::lock_guard lock(sync_->mutex);
        if (spare_.empty())
            return std::make_unique<Job>();
        std::unique_ptr<Job> job = std::move(spare_.back());
        spare_.pop_back();
        return job;
    }

    // Starts `job`. While the window is full the calling thread runs a job no pool thread has
    // taken yet, or else waits. False once handing on has stopped.
    bool Start(std::unique_ptr<Job> job) {
        auto entry = std::make_shared<Entry>();
        entry->job = std::move(job);
        Entry* const started = entry.get();
        {
            std::unique_lock lock(sync_->mutex);
            if (!Help(lock, [this] { return stopped_ || queue_.size() < window_; }))
                return Stopped();
            queue_.push_back(entry);
            if (!pool_)
                started->claimed = true;
            else
                ++sync_->running;
        }
        if (!pool_) {
            Run(*started);
            std::lock_guard lock(sync_->mutex);
            return !stopped_ || Stopped();
        }
        try {
            // The task keeps its entry, the lock and its condition alive: the entry may have
            // been run by the caller and handed on before the task starts, and once the task
            // has counted itself out this object may be gone before it has let go of the lock.
            pool_->Submit([this, entry, sync = sync_] {
                bool mine = false;
                {
                    std::lock_guard lock(sync->mutex);
                    mine = !stopped_ && !std::exchange(entry->claimed, true);
                }
                if (mine)
                    Run(*entry);
                std::lock_guard lock(sync->mutex);
                --sync->running;
                sync->progressed.notify_all();
            });
        } catch (...) {
            std::unique_lock lock(sync_->mutex);
            --sync_->running;  // the pool could not queue it: it is left for Help
        }
        return true;
    }

    // Waits until every job started is handed on, running those no pool thread has taken.
    // False when handing on stopped.
    bool FinishAll() {
        std::unique_lock lock(sync_->mutex);
        Help(lock, [this] { return stopped_ || (queue_.empty() && !handing_); });
        sync_->progressed.wait(lock, [this] { return sync_->running == 0 && !handing_; });
        return !stopped_ || Stopped();
    }

private:
    struct Entry {
        std::unique_ptr<Job> job;
        bool claimed = false;  // by the pool thread or the caller that runs it
        bool finished = false;
        std::exception_ptr thrown;
    };

    // Until `done` holds: runs the oldest job nobody has taken, or waits for progress.
    // Returns whether handing on goes on.
    template <class Done>
    bool Help(std::unique_lock<std::mutex>& lock, Done done) {
        while (!done()) {
            Entry* unclaimed = nullptr;
            for (const std::shared_ptr<Entry>& entry : queue_) {
                if (!entry->claimed) {
                    unclaimed = entry.get();
                    break;
                }
            }
            if (!unclaimed) {
                sync_->progressed.wait(lock);
                continue;
            }
            unclaimed->claimed = true;
            lock.unlock();
            Run(*unclaimed);
            lock.lock();
        }
        return !stopped_;
    }

    // Runs the job's work, then hands on what is ready unless another thread is doing so.
    void Run(Entry& entry) {
        try {
            work_(*entry.job);
        } catch (...) {
            entry.thrown = std::current_exception();
        }
        std::unique_lock lock(sync_->mutex);
        entry.finished = true;
        if (!handing_) {
            handing_ = true;
            while (!stopped_ && !queue_.empty() && queue_.front()->finished) {
                Entry& front = *queue_.front();
                lock.unlock();
                std::exception_ptr thrown = front.thrown;
                bool handedOn = false;
                if (!thrown) {
                    try {
                        handedOn = handOn_(*front.job);
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                }
                lock.lock();
                if (!handedOn) {
                    stopped_ = true;
                    thrown_ = thrown;
                }
                spare_.push_back(std::move(front.job));
                queue_.pop_front();
            }
            handing_ = false;
        }
        sync_->progressed.notify_all();
    }

    // Called with the lock held once handing on has stopped: rethrows what was thrown.
    bool Stopped() {
        if (thrown_)
            std::rethrow_exception(std::exchange(thrown_, nullptr));
        return false;
    }

    WorkerPool* pool_;
    std::function<void(Job&)> work_;
    std::function<bool(Job&)> handOn_;
    size_t window_;
    struct Sync {
        std::mutex mutex;
        std::condition_variable progressed;
        size_t running = 0;  // tasks submitted to the pool that have not ended
    };
    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
    std::deque<std::shared_ptr<Entry>> queue_;  // started and not yet handed on, oldest first
    std::vector<std::unique_ptr<Job>> spare_;
    bool handing_ = false;
    bool stopped_ = false;
    std::exception_ptr thrown_;
};

}  // namespace varnhold::formats
