// Sample and chunk buffers of the sound file code: zero-filled, and a
// failure (or a size beyond the address space) is a null pointer that the
// caller turns into its result code (-18), never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

template <typename T>
std::unique_ptr<T[]> AllocateBuffer(uint64_t count) {
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count > 0 ? count : 1]());
}
