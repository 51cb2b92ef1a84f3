// A first-in first-out queue of frames with a capacity fixed when built,
// used by one thread. Frames go in interleaved, as the engine writes them,
// and come out one buffer per channel, as a host reads them; each channel is
// stored apart, so that both ends move whole runs up to the wrap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FrameRing {
public:
    static constexpr uint32_t kMaxChannels = 2;

    // channels 1 or 2.
    void Build(uint32_t channels, size_t capacityFrames) {
        channels_ = channels;
        capacity_ = capacityFrames;
        for (uint32_t c = 0; c < channels; ++c)
            samples_[c].assign(capacityFrames, 0.0f);
        read_ = 0;
        count_ = 0;
    }
    // Empties the queue, then queues frames of silence.
    void Reset(size_t silentFrames) {
        for (uint32_t c = 0; c < channels_; ++c)
            std::fill(samples_[c].begin(), samples_[c].end(), 0.0f);
        read_ = 0;
        count_ = silentFrames;
    }
    size_t Frames() const { return count_; }
    size_t RoomFrames() const { return capacity_ - count_; }

    // n interleaved frames, at most RoomFrames().
    void Push(const float* frames, size_t n) {
        size_t write = read_ + count_;
        if (write >= capacity_)
            write -= capacity_;
        count_ += n;
        while (n > 0) {
            const size_t run = std::min(n, capacity_ - write);
            if (channels_ == 2) {
                float* __restrict left = samples_[0].data() + write;
                float* __restrict right = samples_[1].data() + write;
                for (size_t i = 0; i < run; ++i) {
                    left[i] = frames[2 * i];
                    right[i] = frames[2 * i + 1];
                }
            } else {
                std::copy(frames, frames + run, samples_[0].data() + write);
            }
            frames += run * channels_;
            n -= run;
            write = write + run == capacity_ ? 0 : write + run;
        }
    }
    // n frames (at most Frames()) into one buffer per channel.
    void PopPlanar(float* const* out, size_t n) {
        count_ -= n;
        for (size_t done = 0; done < n;) {
            const size_t run = std::min(n - done, capacity_ - read_);
            for (uint32_t c = 0; c < channels_; ++c) {
                const float* from = samples_[c].data() + read_;
                std::copy(from, from + run, out[c] + done);
            }
            done += run;
            read_ = read_ + run == capacity_ ? 0 : read_ + run;
        }
    }

private:
    uint32_t channels_ = 1;
    size_t capacity_ = 0;
    std::vector<float> samples_[kMaxChannels];
    size_t read_ = 0;
    size_t count_ = 0;
};
