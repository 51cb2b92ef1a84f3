// The engine's second thread: while the streaming thread convolves one
// channel of a block, the worker convolves the other. One per engine,
// started with a stereo stream and stopped with it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class ChannelWorker {
public:
    typedef void (*Task)(void* data);

    ChannelWorker() = default;
    ChannelWorker(const ChannelWorker&) = delete;
    ChannelWorker& operator=(const ChannelWorker&) = delete;
    ~ChannelWorker() { Stop(); }

    // Starts the thread unless it runs already. False, with no thread, on a
    // machine of one core or when the system gives no thread.
    bool Start();
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // Runs theirs(theirsData) on the worker and mine(mineData) on the calling
    // thread, and returns when both are done; both on the calling thread when
    // the worker does not run.
    void RunBoth(Task mine, void* mineData, Task theirs, void* theirsData);

private:
    void Loop();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a task or the stop request arrived
    std::condition_variable done_;  // the task is done
    Task task_ = nullptr;           // the posted task, until it is done
    void* data_ = nullptr;
    bool stop_ = false;
};
