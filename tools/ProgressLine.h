// A progress line on stderr for renders that take a while: nothing for the
// first second, then the percentage (the frames done, when the total is not
// known: a stream), rewritten in place twice a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
public:
    ProgressLine(std::string label, uint64_t total);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // Ends a line that was shown.
    ~ProgressLine() { Finish(false); }

    void Update(uint64_t done);
    // Ends the line, if it was shown at all, with 100 % when done.
    void Finish(bool done);

private:
    using Clock = std::chrono::steady_clock;

    const std::string label_;
    const uint64_t total_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point shown_{};
    bool visible_ = false;
};
