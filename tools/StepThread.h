// A thread for a render's file steps, started once: each step posted runs
// on it in the order posted, beside the convolution, without a thread made
// per step. Where the system gives no thread, a step runs as it is posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

class StepThread {
public:
    StepThread();
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;
    // Runs the steps still posted, then stops the thread.
    ~StepThread();

    template <typename Step>
    auto Post(Step step) -> std::future<decltype(step())> {
        std::packaged_task<decltype(step())()> task(std::move(step));
        auto result = task.get_future();
        if (!thread_.joinable()) {
            task();
            return result;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.emplace_back([task = std::move(task)]() mutable { task(); });
        }
        posted_.notify_one();
        return result;
    }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::packaged_task<void()>> steps_;
    bool stop_ = false;
    std::thread thread_;  // last: started once the members above exist
};
