/*
 * Owns one heap copy per filled slot and keeps an empty text as null.
 */
#include "soundfile/SummaryStrings.h"

#include "soundfile/BufferAllocation.h"

#include <cstring>

const char* SummaryStrings::Get(uint32_t slot) const { return slot < kInfoFieldCount ? texts_[slot].get() : nullptr; }

int SummaryStrings::Set(uint32_t slot, const char* text) {
    if (slot >= kInfoFieldCount)
        return -1;
    if (!text || !*text) {
        texts_[slot].reset();
        return 0;
    }
    // The copy is made before the slot changes, so a failed allocation keeps the old text.
    const size_t n = std::strlen(text) + 1;
    auto copy = AllocateBuffer<char>(n);
    if (!copy)
        return -1;
    std::memcpy(copy.get(), text, n);
    texts_[slot] = std::move(copy);
    return 0;
}
