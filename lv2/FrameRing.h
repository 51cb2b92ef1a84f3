// A first-in first-out queue of interleaved frames with a capacity fixed
// when built, used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameRing {
public:
    void Build(uint32_t channels, size_t capacityFrames) {
        channels_ = channels;
        samples_.assign(size_t(channels) * capacityFrames, 0.0f);
        read_ = 0;
        count_ = 0;
    }
    // Empties the queue, then queues frames of silence.
    void Reset(size_t silentFrames) {
        read_ = 0;
        count_ = 0;
        std::fill(samples_.begin(), samples_.end(), 0.0f);
        count_ = silentFrames * channels_;
    }
    size_t Frames() const { return count_ / channels_; }
    size_t RoomFrames() const { return (samples_.size() - count_) / channels_; }

    // At most RoomFrames() frames.
    void Push(const float* frames, size_t n) {
        const size_t size = samples_.size();
        size_t write = read_ + count_;
        if (write >= size)
            write -= size;
        for (size_t i = 0; i < n * channels_; ++i) {
            samples_[write] = frames[i];
            write = write + 1 == size ? 0 : write + 1;
        }
        count_ += n * channels_;
    }
    // n frames (at most Frames()) into one buffer per channel.
    void PopPlanar(float* const* out, size_t n) {
        const size_t size = samples_.size();
        for (size_t i = 0; i < n; ++i) {
            for (uint32_t c = 0; c < channels_; ++c)
                out[c][i] = samples_[read_ + c];
            read_ += channels_;
            if (read_ == size)
                read_ = 0;
        }
        count_ -= n * channels_;
    }

private:
    uint32_t channels_ = 1;
    std::vector<float> samples_;
    size_t read_ = 0;
    size_t count_ = 0;
};
