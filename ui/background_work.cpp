/*
 * Runs a job on a worker thread while the calling thread loops on one mutex and condition
 * variable. That loop runs tasks the worker hands over and calls a tick at a steady pace. Run and
 * OnWaitingThread meet through task_, taskDone_, taskError_ and workDone_, all guarded by mutex_.
 * When both the work and a tick raise, the work's error is the one rethrown.
 */
#include "ui/background_work.h"

#include <thread>
#include <utility>

namespace varnhold {

void BackgroundWork::Run(const std::function<void()>& work, const std::function<void()>& tick) {
    std::exception_ptr workError;
    std::exception_ptr tickError;
    workDone_ = false;
    // The lambda captures Run's locals by reference, which holds only because the worker is joined
    // before Run returns, even after a tick has thrown.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            workError = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        workDone_ = true;
        changed_.notify_all();
    });
    auto lastTick = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!workDone_) {
        changed_.wait_until(lock, lastTick + kTick, [this] { return workDone_ || task_; });
        if (task_ != nullptr) {
            const std::function<void()>* task = task_;
            task_ = nullptr;
            // The mutex is not held while the handed-over task runs.
            lock.unlock();
            std::exception_ptr error;
            try {
                (*task)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            taskError_ = error;
            taskDone_ = true;
            changed_.notify_all();
        }
        // Ticks keep their pace however many tasks come between them.
        if (!workDone_ && std::chrono::steady_clock::now() >= lastTick + kTick) {
            lock.unlock();
            try {
                tick();
            } catch (...) {  // the work is still waited for: nothing outlives its thread
                tickError = std::current_exception();
            }
            lock.lock();
            lastTick = std::chrono::steady_clock::now();
        }
    }
    lock.unlock();
    worker.join();
    if (workError)
        std::rethrow_exception(workError);
    if (tickError)
        std::rethrow_exception(tickError);
}

void BackgroundWork::OnWaitingThread(const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    task_ = &task;
    taskDone_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return taskDone_; });
    if (taskError_)
        std::rethrow_exception(std::exchange(taskError_, nullptr));
}

}  // namespace varnhold
