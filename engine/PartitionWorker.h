// The thread that convolves the long partitions of a low-latency stream in
// the background, so that no host buffer pays for a whole long block: each
// level posts its block when the block is complete and waits for it only
// when its output is due. Tasks run one at a time, the earliest due first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class PartitionWorker {
public:
    typedef void (*Task)(void* owner, uint32_t level);
    static constexpr uint32_t MaxLevels = 8;

    PartitionWorker() = default;
    PartitionWorker(const PartitionWorker&) = delete;
    PartitionWorker& operator=(const PartitionWorker&) = delete;
    ~PartitionWorker() { Stop(); }

    // Starts the thread for task(owner, level). False, with no thread, on a
    // machine of one core or when the system gives none: Post then runs the
    // task on the calling thread.
    bool Start(Task task, void* owner);
    // Lets the posted tasks finish, then ends the thread.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // Runs the level's task, due at `due`; a task of the same level still
    // posted is waited for first.
    void Post(uint32_t level, uint64_t due);
    // Returns when the level's posted task is done.
    void Wait(uint32_t level);
    void WaitAll();

private:
    void Loop();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a task or the stop request arrived
    std::condition_variable done_;  // a task is done
    Task task_ = nullptr;
    void* owner_ = nullptr;
    bool posted_[MaxLevels] = {};
    uint64_t due_[MaxLevels] = {};
    bool stop_ = false;
};
