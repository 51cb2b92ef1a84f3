#include "engine/PartitionWorker.h"

#include <algorithm>
#include <new>
#include <system_error>

bool PartitionWorker::Start(Task task, void* owner) {
    Stop();
    task_ = task;
    owner_ = owner;
    if (std::thread::hardware_concurrency() < 2) {
        return false;
    }
    stop_.store(false);
    for (uint32_t k = 0; k < kMaxLevels; ++k) {
        posted_[k].store(false);
        waiting_[k].store(false);
    }
    uint32_t made = 0;
    bool ok = sem_init(&wake_, 0, 0) == 0;
    while (ok && made < kMaxLevels && sem_init(&done_[made], 0, 0) == 0) {
        ++made;
    }
    ok = ok && made == kMaxLevels;
    // Called inside a host's COM calls: no exception may leave, and the
    // calling thread can do the same work.
    if (ok) {
        try {
            thread_ = std::thread(&PartitionWorker::Loop, this);
        } catch (const std::system_error&) {
            ok = false;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        DestroySemaphores(made);
    }
    return ok;
}

void PartitionWorker::DestroySemaphores(uint32_t levels) {
    for (uint32_t k = 0; k < levels; ++k) {
        sem_destroy(&done_[k]);
    }
    sem_destroy(&wake_);
}

void PartitionWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    stop_.store(true);
    sem_post(&wake_);
    thread_.join();
    DestroySemaphores(kMaxLevels);
}

int PartitionWorker::NextPosted() const {
    int next = -1;
    uint64_t nextDue = 0;
    for (uint32_t k = 0; k < kMaxLevels; ++k) {
        if (posted_[k].load(std::memory_order_acquire)) {
            const uint64_t due = due_[k].load(std::memory_order_relaxed);
            if (next < 0 || due < nextDue) {
                next = static_cast<int>(k);
                nextDue = due;
            }
        }
    }
    return next;
}

void PartitionWorker::Loop() {
    for (;;) {
        while (sem_wait(&wake_) != 0) {
            // interrupted by a signal: wait again
        }
        // Every task posted before the semaphore's count is visible now; a
        // count left over from a task already run finds nothing.
        for (int next = NextPosted(); next >= 0; next = NextPosted()) {
            task_(owner_, static_cast<uint32_t>(next));
            posted_[next].store(false);
            if (waiting_[next].exchange(false)) {
                sem_post(&done_[next]);
            }
        }
        if (stop_.load()) {
            return;
        }
    }
}

void PartitionWorker::FollowCallerPriority() {
    if (!thread_.joinable()) {
        return;
    }
    int policy = SCHED_OTHER;
    sched_param caller{};
    if (pthread_getschedparam(pthread_self(), &policy, &caller) != 0 || (policy != SCHED_FIFO && policy != SCHED_RR)) {
        return;
    }
    sched_param below = caller;
    below.sched_priority = std::max(sched_get_priority_min(policy), caller.sched_priority - 1);
    pthread_setschedparam(thread_.native_handle(), policy, &below);
}

void PartitionWorker::Post(uint32_t level, uint64_t due) {
    if (!thread_.joinable()) {
        task_(owner_, level);
        return;
    }
    Wait(level);
    due_[level].store(due, std::memory_order_relaxed);
    posted_[level].store(true, std::memory_order_release);
    sem_post(&wake_);
}

void PartitionWorker::Wait(uint32_t level) {
    if (!thread_.joinable()) {
        return;
    }
    for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
        if (!posted_[level].load(std::memory_order_acquire)) {
            return;
        }
        std::this_thread::yield();
    }
    // The worker clears the flag, then posts the semaphore if it finds a
    // waiter announced; the waiter announces itself, then reads the flag.
    // Either the worker sees the announcement and posts, or the waiter sees
    // the flag cleared; a waiter that then finds its announcement taken
    // consumes the post that is coming.
    waiting_[level].store(true);
    if (!posted_[level].load() && waiting_[level].exchange(false)) {
        return;
    }
    while (sem_wait(&done_[level]) != 0) {
        // interrupted by a signal: wait again
    }
}

void PartitionWorker::WaitAll() {
    for (uint32_t k = 0; k < kMaxLevels; ++k) {
        Wait(k);
    }
}
