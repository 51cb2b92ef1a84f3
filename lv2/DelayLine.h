// A delay line of one channel with its length fixed when built: the delay
// may change from one sample to the next without any allocation.
#pragma once

#include <cstddef>
#include <vector>

class DelayLine {
public:
    // Room for delays of 0..longest samples.
    void Build(size_t longest) {
        samples_.assign(longest + 1, 0.0f);
        pos_ = 0;
    }
    void Clear() {
        std::fill(samples_.begin(), samples_.end(), 0.0f);
        pos_ = 0;
    }
    size_t Longest() const { return samples_.size() - 1; }

    // Takes x and returns the sample taken delay calls ago (x itself for 0).
    float Process(float x, size_t delay) {
        const size_t size = samples_.size();
        samples_[pos_] = x;
        const float y = samples_[pos_ >= delay ? pos_ - delay : pos_ + size - delay];
        pos_ = pos_ + 1 == size ? 0 : pos_ + 1;
        return y;
    }

private:
    std::vector<float> samples_{0.0f};
    size_t pos_ = 0;
};
