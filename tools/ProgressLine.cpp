/*
 * Draws a progress line on stderr. Update drops calls that come too early or too close together,
 * and both methods go by visible_, so a short render prints nothing.
 */
#include "tools/ProgressLine.h"

#include <cstdio>
#include <utility>

ProgressLine::ProgressLine(std::string label, uint64_t total) : label_(std::move(label)), total_(total) {}

void ProgressLine::Update(uint64_t done) {
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || (visible_ && now - shown_ < std::chrono::milliseconds(500)))
        return;
    if (total_ == 0) {
        // A stream of unknown length: how far it has come.
        std::fprintf(stderr, "\r%s: %llu frames", label_.c_str(), static_cast<unsigned long long>(done));
    } else {
        // done may pass total_, so the print caps the quotient: 110 of 100 shows 100%.
        const unsigned percent = static_cast<unsigned>(done * 100 / total_);
        std::fprintf(stderr, "\r%s: %u%%", label_.c_str(), percent > 100 ? 100 : percent);
    }
    std::fflush(stderr);
    shown_ = now;
    visible_ = true;
}

void ProgressLine::Finish(bool done) {
    if (!visible_)
        return;
    if (done && total_ != 0) {
        std::fprintf(stderr, "\r%s: 100%%\n", label_.c_str());
    } else {
        std::fputc('\n', stderr);
    }
    // A second Finish, such as the destructor's, then prints nothing.
    visible_ = false;
}
