// The thread that convolves the long partitions of a low-latency stream in
// the background, so that no host buffer pays for a whole long block: each
// level posts its block when the block is complete and waits for it only
// when its output is due. Tasks run one at a time, the earliest due first.
//
// The calling thread is a host's audio thread: it never takes a lock here.
// A post sets the level's flag and posts the worker's semaphore, which never
// blocks. A level's block has a whole block of time to finish, so a wait
// normally finds it done; one still running (the machine overloaded, or a
// file rendered faster than real time) is waited for by a short spin, then
// on the level's own semaphore, which the worker posts only when a waiter
// announced itself: no mutex is shared with the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <thread>

class PartitionWorker {
public:
    typedef void (*Task)(void* owner, uint32_t level);
    static constexpr uint32_t kMaxLevels = 8;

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
    // Gives the thread the calling thread's real-time scheduling, one step
    // below it, so that a host's real-time audio thread never waits for a
    // worker starved by the machine's ordinary load; nothing when the caller
    // is not real-time or the system refuses. Call it once from the audio
    // thread: two system calls, no lock of ours.
    void FollowCallerPriority();

    // Runs the level's task, due at `due`; a task of the same level still
    // posted is waited for first.
    void Post(uint32_t level, uint64_t due);
    // Returns when the level's posted task is done.
    void Wait(uint32_t level);
    void WaitAll();

private:
    static constexpr int kSpinsBeforeSleep = 64;

    void Loop();
    void DestroySemaphores(uint32_t levels);
    // The posted level due first, or -1.
    int NextPosted() const;

    std::thread thread_;
    sem_t wake_{};              // one count per post and for the stop request
    sem_t done_[kMaxLevels]{};  // posted for a waiter of the level
    Task task_ = nullptr;
    void* owner_ = nullptr;
    std::atomic<bool> posted_[kMaxLevels] = {};  // set by Post, cleared when the task is done
    std::atomic<uint64_t> due_[kMaxLevels] = {};
    std::atomic<bool> waiting_[kMaxLevels] = {};  // a waiter sleeps, or is about to, on done_
    std::atomic<bool> stop_{false};
};
