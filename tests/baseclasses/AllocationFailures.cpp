/*
 * Replaces the program's global operator new and delete so that one chosen allocation can fail,
 * and repeats a sequence under that regime. The forms of new end in two helpers that ask a shared
 * counter whether to fail and otherwise go to the C heap. A first run counts the allocations, then
 * one run follows for each number counted. The counters are process-wide: other threads'
 * allocations count too while a run is armed, and two sequences must not overlap.
 */
#include "tests/baseclasses/AllocationFailures.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <new>

namespace allocation_failures {
namespace {

std::atomic<long> g_counted{0};
std::atomic<long> g_failAt{0};  // 0: disarmed
std::atomic<bool> g_failed{false};
std::atomic<int> g_suspended{0};

// Numbers the allocation and tells whether it is the chosen one. Testing for equality keeps it to
// a single failure: with g_failAt at 3 the third allocation fails and the fourth succeeds, so
// error paths can still allocate.
bool ShouldFail() {
    if (g_failAt.load() == 0 || g_suspended.load() > 0) {
        return false;
    }
    const long n = ++g_counted;
    if (n == g_failAt.load()) {
        g_failed = true;

        return true;
    }
    return false;
}

// A zero size becomes 1, because malloc(0) may return null and would pass for a failure.
void* Allocate(std::size_t size) { return ShouldFail() ? nullptr : std::malloc(size ? size : 1); }

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    return ShouldFail() ? nullptr : _aligned_malloc(size ? size : 1, static_cast<std::size_t>(align));
}

// Runs the sequence armed at `failAt` (0: counting only).
std::string RunArmed(const std::function<void()>& sequence, long failAt) {
    g_counted = 0;
    g_failed = false;
    // Armed last, once the count is back at 0. The counting run stores -1, which is not 0, so
    // allocations are counted, yet matches no count starting from 1.
    g_failAt = failAt == 0 ? -1 : failAt;
    std::string fault;
    try {
        sequence();
    } catch (const std::exception& e) {
        // Disarmed before the message is copied, since that copy may itself allocate.
        g_failAt = 0;
        fault = e.what();
    } catch (...) {
        g_failAt = 0;
        fault = "unknown exception";
    }
    g_failAt = 0;
    return fault.empty() ? fault : "exception (" + fault + ")";
}

}  // namespace

// A count rather than a flag, so nested instances keep injection off until the last one is gone.
Suspend::Suspend() { ++g_suspended; }
Suspend::~Suspend() { --g_suspended; }

std::vector<std::string> FailEachAllocation(const std::function<void()>& sequence,
                                            const std::function<bool()>& settled) {
    std::vector<std::string> faults;
    std::string fault = RunArmed(sequence, 0);
    // Read before the loop, as each later run resets the count.
    const long total = g_counted.load();
    if (!fault.empty() || !settled()) {
        faults.push_back("without failures: " + (fault.empty() ? std::string("not settled") : fault));
        return faults;
    }
    for (long n = 1; n <= total; ++n) {
        fault = RunArmed(sequence, n);
        const bool ok = settled();
        if (!fault.empty() || !ok) {
            faults.push_back("allocation " + std::to_string(n) + " of " + std::to_string(total) +
                             " failing: " + (fault.empty() ? std::string("not settled") : fault));
        }
    }
    return faults;
}

}  // namespace allocation_failures

using allocation_failures::Allocate;
using allocation_failures::AllocateAligned;

void* operator new(std::size_t size) {
    void* p = Allocate(size);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    void* p = AllocateAligned(size, align);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from _aligned_malloc must go back through _aligned_free, never free; the align_val_t
// parameter selects the matching form.
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
