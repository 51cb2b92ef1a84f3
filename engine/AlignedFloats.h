// A zero-filled float buffer aligned for SIMD, owned by value.
#pragma once

#include <cstddef>

class AlignedFloats {
public:
    // Buffers above this many floats are refused like a failed allocation:
    // sizes come from stream and impulse rates that may be absurd.
    static constexpr size_t kMaxCount = size_t(1) << 28;
    static constexpr size_t kAlignment = 64;

    AlignedFloats() = default;
    ~AlignedFloats() { Release(); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    // Replaces the buffer by count zeros; false (and empty) when memory is short.
    bool Allocate(size_t count);
    void Release();

    float* Data() const { return data_; }
    size_t Count() const { return count_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    float* data_ = nullptr;
    size_t count_ = 0;
};
