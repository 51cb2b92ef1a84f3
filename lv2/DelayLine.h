// A delay line of one channel with its length fixed when built: the delay
// may change from one run to the next without any allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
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

    // n samples of in, each delayed by delay samples, into out (which may be
    // in). Copies in runs that stop where the write or the read position
    // wraps: a run's samples are stored before it is read, so a delay
    // shorter than the run reads the ones just stored.
    void Process(const float* in, float* out, size_t n, size_t delay) {
        const size_t size = samples_.size();
        size_t read = pos_ >= delay ? pos_ - delay : pos_ + size - delay;
        while (n > 0) {
            const size_t run = std::min({n, size - pos_, size - read});
            std::memmove(samples_.data() + pos_, in, run * sizeof(float));
            std::memmove(out, samples_.data() + read, run * sizeof(float));
            in += run;
            out += run;
            n -= run;
            pos_ = pos_ + run == size ? 0 : pos_ + run;
            read = read + run == size ? 0 : read + run;
        }
    }

private:
    std::vector<float> samples_{0.0f};
    size_t pos_ = 0;
};
