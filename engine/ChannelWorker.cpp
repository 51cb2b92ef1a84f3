#include "engine/ChannelWorker.h"

#include <new>
#include <system_error>

bool ChannelWorker::Start() {
    if (thread_.joinable()) {
        return true;
    }
    if (std::thread::hardware_concurrency() < 2) {
        return false;
    }
    stop_ = false;
    task_ = nullptr;
    // The engine runs inside a host's COM calls: no exception may leave it,
    // and one thread does the same work.
    try {
        thread_ = std::thread(&ChannelWorker::Loop, this);
    } catch (const std::system_error&) {  // no thread to be had
        return false;
    } catch (const std::bad_alloc&) {  // nor the memory to start one
        return false;
    }
    return true;
}

void ChannelWorker::Stop() {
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

void ChannelWorker::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || task_ != nullptr; });
        if (task_ == nullptr) {
            return;
        }
        const Task task = task_;
        void* const data = data_;
        lock.unlock();
        task(data);
        lock.lock();
        task_ = nullptr;
        done_.notify_one();
    }
}

void ChannelWorker::RunBoth(Task mine, void* mineData, Task theirs, void* theirsData) {
    if (!thread_.joinable()) {
        mine(mineData);
        theirs(theirsData);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = theirs;
        data_ = theirsData;
    }
    wake_.notify_one();
    mine(mineData);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return task_ == nullptr; });
}
