/*
 * Frees the old buffer before requesting the new one, so a refused or failed request leaves the
 * object empty.
 */
#include "engine/AlignedFloats.h"

#include <algorithm>
#include <new>

bool AlignedFloats::Allocate(size_t count) {
    Release();
    if (count == 0 || count > kMaxCount) {
        return false;
    }
    // The cap of 2^28 floats limits this to 2^30 bytes, which fits even a 32-bit size_t.
    void* block = ::operator new[](count * sizeof(float), std::align_val_t(kAlignment), std::nothrow);
    if (block == nullptr) {
        return false;
    }
    data_ = static_cast<float*>(block);
    count_ = count;
    std::fill(data_, data_ + count_, 0.0f);
    return true;
}

void AlignedFloats::Release() {
    if (data_ != nullptr) {
        ::operator delete[](data_, std::align_val_t(kAlignment));
        // Null makes a repeated Release, such as the destructor's, do nothing.
        data_ = nullptr;
        count_ = 0;
    }
}
