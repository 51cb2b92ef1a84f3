/*
 * Keeps one slot each for text and DIB, whose formats are fixed at construction, so Set and Clear
 * change only size and data. Each slot owns its copy of the bytes.
 */
#include "soundfile/DispTable.h"

#include "soundfile/BufferAllocation.h"

#include <cstring>

DispTable::DispTable() : entries_{{kDispFormatText, 0, nullptr}, {kDispFormatDib, 0, nullptr}} {}

void DispTable::Clear() {
    for (DispEntry& e : entries_) {
        e.Size = 0;
        e.Data.reset();
    }
}

int DispTable::Find(uint32_t format) const {
    for (uint32_t i = 0; i < kEntryCount; ++i)
        if (entries_[i].Format == format)
            return static_cast<int>(i);
    return -3;
}

int DispTable::Set(uint32_t format, uint32_t length, const void* bytes) {
    const int index = Find(format);
    if (index < 0)
        return index;
    DispEntry& e = entries_[index];
    if (length == 0 || !bytes) {
        e.Size = 0;
        e.Data.reset();
        return 0;
    }
    auto copy = AllocateBuffer<uint8_t>(length);
    if (!copy)
        return -2;
    // The old data is released only after this copy, so bytes may point into the same entry.
    std::memcpy(copy.get(), bytes, length);
    e.Size = length;
    e.Data = std::move(copy);
    return 0;
}
