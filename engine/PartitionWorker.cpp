#include "engine/PartitionWorker.h"

#include <new>
#include <system_error>

bool PartitionWorker::Start(Task task, void* owner) {
    Stop();
    task_ = task;
    owner_ = owner;
    if (std::thread::hardware_concurrency() < 2) {
        return false;
    }
    stop_ = false;
    for (bool& posted : posted_) {
        posted = false;
    }
    // Called inside a host's COM calls: no exception may leave, and the
    // calling thread can do the same work.
    try {
        thread_ = std::thread(&PartitionWorker::Loop, this);
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PartitionWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PartitionWorker::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        int next = -1;
        for (uint32_t k = 0; k < MaxLevels; ++k) {
            if (posted_[k] && (next < 0 || due_[k] < due_[next])) {
                next = static_cast<int>(k);
            }
        }
        if (next < 0) {
            if (stop_) {
                return;
            }
            wake_.wait(lock);
            continue;
        }
        lock.unlock();
        task_(owner_, static_cast<uint32_t>(next));
        lock.lock();
        posted_[next] = false;
        done_.notify_all();
    }
}

void PartitionWorker::Post(uint32_t level, uint64_t due) {
    if (!thread_.joinable()) {
        task_(owner_, level);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this, level] { return !posted_[level]; });
        posted_[level] = true;
        due_[level] = due;
    }
    wake_.notify_one();
}

void PartitionWorker::Wait(uint32_t level) {
    if (!thread_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this, level] { return !posted_[level]; });
}

void PartitionWorker::WaitAll() {
    for (uint32_t k = 0; k < MaxLevels; ++k) {
        Wait(k);
    }
}
