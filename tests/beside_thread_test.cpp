#include "platform/threads/beside_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#ifndef _WIN32
#include <sched.h>
#endif

namespace varnhold {
namespace {

// The body runs on a thread of its own and has ended by the time the thread is given up.
TEST(BesideThreadTest, RunsTheBodyElsewhereToItsEnd) {
    std::atomic<int> steps{0};
    std::thread::id ranOn;
    {
        const BesideThread thread([&] {
            ranOn = std::this_thread::get_id();
            for (int i = 0; i < 1000; ++i)
                steps.fetch_add(1, std::memory_order_relaxed);
        });
    }
    EXPECT_EQ(steps.load(), 1000);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

#ifndef _WIN32  // where a thread may run: Linux's affinity
cpu_set_t ProcessorsOfThisThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

// Started away from its creator, the thread may then run on every processor its creator may,
// and never on one its creator may not: kept off the creator's, it would never share the load
// with it. A creator held to one processor (as `taskset` holds a program) keeps it there too.
TEST(BesideThreadTest, TheBodyMayRunWhereverItsCreatorMay) {
    const cpu_set_t all = ProcessorsOfThisThread();
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    for (const cpu_set_t& creators : {all, one}) {
        cpu_set_t bodys;
        CPU_ZERO(&bodys);
        std::thread creator([&] {
            ASSERT_EQ(::sched_setaffinity(0, sizeof creators, &creators), 0);
            const BesideThread thread([&] { bodys = ProcessorsOfThisThread(); });
        });
        creator.join();
        EXPECT_TRUE(CPU_EQUAL(&bodys, &creators)) << CPU_COUNT(&creators) << " processors";
    }
}
#endif

}  // namespace
}  // namespace varnhold
