// The parameter lock: re-entrant, and unlike std::recursive_mutex it never
// throws, so no control method can fail with an exception.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

// The lower-case lock and unlock let std::lock_guard drive it. Each lock needs its own unlock on
// the same thread: after two nested locks, another thread gets in only after the second unlock.
class ParamsLock {
public:
#ifdef _WIN32
    ParamsLock() { InitializeCriticalSection(&section_); }
    ~ParamsLock() { DeleteCriticalSection(&section_); }
    void lock() noexcept { EnterCriticalSection(&section_); }
    void unlock() noexcept { LeaveCriticalSection(&section_); }
#else
    ParamsLock() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // A default mutex need not allow its holder to lock it again; the recursive type does.
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex_, &attributes);
        // The mutex does not depend on the attribute object once it is initialised.
        pthread_mutexattr_destroy(&attributes);
    }
    ~ParamsLock() { pthread_mutex_destroy(&mutex_); }
    void lock() noexcept { pthread_mutex_lock(&mutex_); }
    void unlock() noexcept { pthread_mutex_unlock(&mutex_); }
#endif
    ParamsLock(const ParamsLock&) = delete;
    ParamsLock& operator=(const ParamsLock&) = delete;

private:
#ifdef _WIN32
    CRITICAL_SECTION section_;
#else
    pthread_mutex_t mutex_;
#endif
};
