// A gain that moves to a new value in a straight line over a fixed number of
// samples, so that a level change is heard without a step; it sits exactly
// on its target once the ramp is over.
#pragma once

#include <cstdint>

class LevelRamp {
public:
    // Jumps to gain, with no ramp (a new stream).
    void Set(float gain) {
        target_ = current_ = gain;
        left_ = 0;
    }
    // Starts a ramp of length samples toward gain when gain is new.
    void MoveTo(float gain, uint32_t length) {
        if (gain == target_)
            return;
        target_ = gain;
        left_ = length;
        step_ = (target_ - current_) / float(length > 0 ? length : 1);
        if (length == 0)
            current_ = target_;
    }
    float Next() {
        if (left_ == 0)
            return target_;
        --left_;
        current_ = left_ == 0 ? target_ : current_ + step_;
        return current_;
    }
    float Target() const { return target_; }
    bool Settled() const { return left_ == 0; }

private:
    float target_ = 0.0f;
    float current_ = 0.0f;
    float step_ = 0.0f;
    uint32_t left_ = 0;
};
