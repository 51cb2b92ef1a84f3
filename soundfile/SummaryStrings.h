// The texts of a summary: one slot per entry of the summary field table, each
// holding its own copy of a zero-terminated text or nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "soundfile/InfoFieldTable.h"

class SummaryStrings {
public:
    SummaryStrings() = default;
    SummaryStrings(const SummaryStrings&) = delete;
    SummaryStrings& operator=(const SummaryStrings&) = delete;

    // The slot's text, or null when it is empty or beyond the last slot.
    const char* Get(uint32_t slot) const;

    // Copies text into the slot; a null or empty text empties it. Returns 0,
    // or -1 for a slot beyond the last or when memory is short.
    int Set(uint32_t slot, const char* text);

private:
    std::unique_ptr<char[]> texts_[kInfoFieldCount];
};
