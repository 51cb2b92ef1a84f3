// The times of the filter's output stream. Output samples do not follow the
// input samples one to one (the engine collects blocks and drains a tail),
// so each is stamped from the frames delivered since the segment began:
// consecutive samples neither overlap nor leave gaps.
#pragma once

#include <cstdint>

class OutputTimeline {
public:
    struct Stamp {
        bool Timed = false;
        int64_t Start = 0;  // 100 ns units
        int64_t Stop = 0;
        bool MediaTimed = false;
        int64_t MediaStart = 0;  // frames
        int64_t MediaStop = 0;
    };

    // A new segment: a start of streaming, a flush or a new segment. The
    // next input that has times gives the origin.
    void Restart() { *this = OutputTimeline(); }
    // An input sample's start time and media start, either may be null.
    void Observe(const int64_t* start, const int64_t* mediaStart);
    // The times of the next output sample, `frames` frames at `rate`;
    // counts the frames as delivered.
    Stamp Next(uint32_t frames, uint32_t rate);

private:
    bool timed_ = false;
    int64_t origin_ = 0;
    uint64_t timedFrom_ = 0;  // frames delivered when the origin was set
    bool mediaTimed_ = false;
    int64_t mediaOrigin_ = 0;
    uint64_t mediaFrom_ = 0;
    uint64_t delivered_ = 0;
};
