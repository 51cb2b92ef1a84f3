// The impulse path as the audio thread last set it, for the state save,
// which a host may call while the audio thread runs: a sequence lock over
// atomic characters, so that the writer never waits and the reader retries
// until it has read one whole value.
#pragma once

#include "params/ConvoParams.h"

#include <atomic>
#include <cstdint>
#include <string>

class PublishedPath {
public:
    // The one writer.
    void Publish(const char* path) {
        sequence_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        size_t i = 0;
        for (; i + 1 < kConvoPathBytes && path[i] != '\0'; ++i)
            text_[i].store(path[i], std::memory_order_relaxed);
        text_[i].store('\0', std::memory_order_relaxed);
        sequence_.fetch_add(1, std::memory_order_release);
    }
    // Any other thread.
    std::string Read() const {
        for (;;) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            if (before & 1)
                continue;
            std::string path;
            for (size_t i = 0; i < kConvoPathBytes; ++i) {
                const char c = text_[i].load(std::memory_order_relaxed);
                if (c == '\0')
                    break;
                path.push_back(c);
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == before)
                return path;
        }
    }

private:
    std::atomic<uint32_t> sequence_{0};
    std::atomic<char> text_[kConvoPathBytes] = {};
};
