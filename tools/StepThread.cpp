/*
 * A worker loop takes steps from a queue under one mutex, and the destructor raises the stop flag
 * and joins once that queue has run empty.
 */
#include "tools/StepThread.h"

#include <system_error>

StepThread::StepThread() {
    try {
        thread_ = std::thread(&StepThread::Loop, this);
    } catch (const std::system_error&) {
        // No thread: Post runs each step itself.
    }
}

StepThread::~StepThread() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    posted_.notify_one();
    thread_.join();
}

void StepThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return stop_ || !steps_.empty(); });
        // Awake with nothing queued means stop_ is set.
        if (steps_.empty()) {
            return;
        }
        std::packaged_task<void()> step = std::move(steps_.front());
        steps_.pop_front();
        // Unlocked during the step, so that Post can queue more meanwhile.
        lock.unlock();
        step();
        lock.lock();
    }
}
