// The background thread of the low-latency modes: the earliest due task
// first, a wait that returns only when the task's work is visible (whether
// it finds the task done, spins or sleeps), a stop that lets posted tasks
// finish, and a real-time caller's priority followed. Run under
// ThreadSanitizer too.
#include "engine/PartitionWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Recorder {
    std::atomic<bool> gateOpen{false};
    std::vector<uint32_t> order;  // written by the worker, read after a wait
    int results[PartitionWorker::kMaxLevels] = {};
    int round = 0;
    std::chrono::microseconds work{0};
};

void RecordTask(void* owner, uint32_t level) {
    Recorder& r = *static_cast<Recorder*>(owner);
    while (level == 0 && !r.gateOpen.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(r.work);
    r.order.push_back(level);
    r.results[level] = r.round;
}

TEST(PartitionWorker, RunsTheEarliestDueFirst) {
    Recorder r;
    PartitionWorker worker;
    if (!worker.Start(RecordTask, &r))
        GTEST_SKIP() << "one core: tasks run on the caller";
    worker.Post(0, 0);  // holds the worker until the gate opens
    worker.Post(3, 30);
    worker.Post(1, 10);
    worker.Post(2, 20);
    r.gateOpen.store(true);
    worker.WaitAll();
    EXPECT_EQ(r.order, (std::vector<uint32_t>{0, 1, 2, 3}));
}

// Tasks of no time, of a few yields' time and of milliseconds: the wait
// finds them done, spins for them or sleeps until the worker posts.
TEST(PartitionWorker, WaitReturnsWithTheTasksWorkDone) {
    Recorder r;
    r.gateOpen.store(true);
    PartitionWorker worker;
    if (!worker.Start(RecordTask, &r))
        GTEST_SKIP() << "one core: tasks run on the caller";
    const std::chrono::microseconds works[] = {std::chrono::microseconds(0), std::chrono::microseconds(20),
                                               std::chrono::microseconds(2000)};
    for (int round = 1; round <= 300; ++round) {
        r.work = works[round % 3];
        r.round = round;
        const uint32_t level = static_cast<uint32_t>(round % PartitionWorker::kMaxLevels);
        worker.Post(level, uint64_t(round));
        if (round % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        worker.Wait(level);
        ASSERT_EQ(r.results[level], round) << "level " << level;
        r.results[level] = 0;
    }
}

TEST(PartitionWorker, StopLetsThePostedTasksFinish) {
    Recorder r;
    r.work = std::chrono::microseconds(1000);
    r.gateOpen.store(true);
    PartitionWorker worker;
    if (!worker.Start(RecordTask, &r))
        GTEST_SKIP() << "one core: tasks run on the caller";
    r.round = 7;
    for (uint32_t k = 1; k < 5; ++k)
        worker.Post(k, k);
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    for (uint32_t k = 1; k < 5; ++k)
        EXPECT_EQ(r.results[k], 7) << "level " << k;
    // A stopped worker starts again.
    ASSERT_TRUE(worker.Start(RecordTask, &r));
    r.round = 8;
    worker.Post(6, 0);
    worker.Wait(6);
    EXPECT_EQ(r.results[6], 8);
}

struct SchedulingSeen {
    int policy = -1;
    int priority = -1;
};

void RecordScheduling(void* owner, uint32_t) {
    SchedulingSeen& seen = *static_cast<SchedulingSeen*>(owner);
    sched_param param{};
    pthread_getschedparam(pthread_self(), &seen.policy, &param);
    seen.priority = param.sched_priority;
}

// From a real-time caller the worker runs one step below it; from an
// ordinary caller it stays ordinary.
TEST(PartitionWorker, FollowsTheCallersRealTimePriority) {
    SchedulingSeen seen;
    PartitionWorker worker;
    if (!worker.Start(RecordScheduling, &seen))
        GTEST_SKIP() << "one core: tasks run on the caller";
    worker.FollowCallerPriority();
    worker.Post(0, 0);
    worker.Wait(0);
    EXPECT_EQ(seen.policy, SCHED_OTHER);

    int policy = SCHED_OTHER;
    sched_param before{};
    pthread_getschedparam(pthread_self(), &policy, &before);
    sched_param realTime{};
    realTime.sched_priority = 5;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) != 0) {
        GTEST_SKIP() << "the system gives this process no real-time scheduling";
    }
    worker.FollowCallerPriority();
    worker.Post(1, 0);
    worker.Wait(1);
    pthread_setschedparam(pthread_self(), policy, &before);
    EXPECT_EQ(seen.policy, SCHED_FIFO);
    EXPECT_EQ(seen.priority, 4);
}

}  // namespace
