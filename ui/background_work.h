#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace varnhold {

// Work done on a thread of its own while the thread that started it (the window's) waits for
// it, and meanwhile does two things only: what the work hands back to it (a question to the
// user, say, through OnWaitingThread) and a `tick` every kTick. The waiting thread runs no
// event loop of its own: whatever else it handles happens inside what it runs, as the
// progress dialog's events do once it shows, so nothing of the window runs again meanwhile.
class BackgroundWork {
public:
    static constexpr std::chrono::milliseconds kTick{50};

    // Runs `work` on a new thread and returns once it has ended, raising what it raised.
    void Run(const std::function<void()>& work, const std::function<void()>& tick);
    // From the work's thread: has the waiting thread run `task`, and returns once it has; what
    // `task` raises is raised here.
    void OnWaitingThread(const std::function<void()>& task);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* task_ = nullptr;  // handed over, not yet run
    std::exception_ptr taskError_;
    bool taskDone_ = false;
    bool workDone_ = false;
};

}  // namespace varnhold
