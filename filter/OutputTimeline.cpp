/*
 * Derives output times from an origin and a running count of delivered frames. Observe takes the
 * origin from an input, and Next stamps a sample and advances the count.
 */
#include "filter/OutputTimeline.h"

namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;

// frames / rate seconds in 100 ns units, rounded down, without overflow.
int64_t Duration(uint64_t frames, uint32_t rate) {
    if (rate == 0) {
        return 0;
    }
    // Whole seconds and the rest are scaled apart: 100000 frames at 48000 Hz give 20000000 +
    // 833333.
    return static_cast<int64_t>(frames / rate * kUnitsPerSecond + frames % rate * kUnitsPerSecond / rate);
}

}  // namespace

void OutputTimeline::Observe(const int64_t* start, const int64_t* mediaStart) {
    if (!timed_ && start != nullptr) {
        timed_ = true;
        origin_ = *start;
        // Times may first arrive after untimed output, so frames already delivered must not count
        // from this origin.
        timedFrom_ = delivered_;
    }
    if (!mediaTimed_ && mediaStart != nullptr) {
        mediaTimed_ = true;
        mediaOrigin_ = *mediaStart;
        mediaFrom_ = delivered_;
    }
}

OutputTimeline::Stamp OutputTimeline::Next(uint32_t frames, uint32_t rate) {
    Stamp stamp;
    if (timed_) {
        stamp.Timed = true;
        stamp.Start = origin_ + Duration(delivered_ - timedFrom_, rate);
        // Computed from the total, Stop equals the next Start at the same rate, and rounding
        // errors do not add up.
        stamp.Stop = origin_ + Duration(delivered_ - timedFrom_ + frames, rate);
    }
    if (mediaTimed_) {
        stamp.MediaTimed = true;
        stamp.MediaStart = mediaOrigin_ + static_cast<int64_t>(delivered_ - mediaFrom_);
        stamp.MediaStop = stamp.MediaStart + frames;
    }
    delivered_ += frames;
    return stamp;
}
