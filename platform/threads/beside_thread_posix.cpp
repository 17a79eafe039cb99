#include "platform/threads/beside_thread.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace varnhold {

struct BesideThread::Running {
    std::function<void()> body;
    cpu_set_t allowed{};  // the processors the process may use
    bool restrained = false;
    pthread_t thread{};
};

namespace {

void* Start(void* argument) {
    auto& running = *static_cast<BesideThread::Running*>(argument);
    // Placed away from its creator only to start at once: from here on any processor will do.
    if (running.restrained)
        ::sched_setaffinity(0, sizeof running.allowed, &running.allowed);
    running.body();
    return nullptr;
}

// The attributes that start a thread on any allowed processor but the caller's; false when
// there is no other (or the system will not tell), so that the thread starts as any would.
bool ElsewhereThanCaller(const cpu_set_t& allowed, pthread_attr_t& attributes) {
    const int here = ::sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    cpu_set_t elsewhere = allowed;
    CPU_CLR(here, &elsewhere);
    return ::pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
}

}  // namespace

BesideThread::BesideThread(std::function<void()> body) : running_(std::make_unique<Running>()) {
    Running& running = *running_;
    running.body = std::move(body);
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        running.restrained =
            ::sched_getaffinity(0, sizeof running.allowed, &running.allowed) == 0 &&
            ElsewhereThanCaller(running.allowed, attributes);
        error = ::pthread_create(&running.thread, &attributes, Start, &running);
        ::pthread_attr_destroy(&attributes);
    }
    if (error != 0 && running.restrained) {
        // The placement refused (a processor gone since the process's set was read): a thread
        // as any other.
        running.restrained = false;
        error = ::pthread_create(&running.thread, nullptr, Start, &running);
    }
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

BesideThread::~BesideThread() {
    ::pthread_join(running_->thread, nullptr);
}

}  // namespace varnhold
