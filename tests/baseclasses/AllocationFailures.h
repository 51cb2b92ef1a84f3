// Allocation-failure injection for tests of COM objects: this program's
// operator new (every form) fails once, at a chosen count, while armed.
// Objects linked into the test program are covered; memory the system's
// own DLLs allocate is not.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace allocation_failures {

// Test-side work inside an armed sequence (building fixtures, test filters)
// is neither counted nor failed while one of these lives.
class Suspend {
public:
    Suspend();
    ~Suspend();
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;
};

// Runs `sequence` once with nothing failing, then once for each allocation
// that run made, the n-th allocation failing in run n (the failed one
// returns null or throws std::bad_alloc, as its form does). After every run
// `settled` tells whether everything was given back. Returns a description
// of every fault: an exception that left the sequence, or a run that did not
// settle. The sequence must not throw for reasons of its own.
std::vector<std::string> FailEachAllocation(const std::function<void()>& sequence,
                                            const std::function<bool()>& settled);

}  // namespace allocation_failures
