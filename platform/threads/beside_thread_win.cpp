#include "platform/threads/beside_thread.h"

#include <thread>
#include <utility>

namespace varnhold {

// Windows hands a new thread to an idle processor where there is one: a plain thread will do.
struct BesideThread::Running {
    std::thread thread;
};

BesideThread::BesideThread(std::function<void()> body) : running_(std::make_unique<Running>()) {
    running_->thread = std::thread(std::move(body));
}

BesideThread::~BesideThread() {
    running_->thread.join();
}

}  // namespace varnhold
