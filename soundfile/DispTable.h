// The contents of a file's DISP chunks: one entry for the display text
// (clipboard format 1) and one for the picture (format 8, a packed DIB).
#pragma once

#include <cstdint>
#include <memory>

constexpr uint32_t kDispFormatText = 1;  // CF_TEXT: zero-terminated text
constexpr uint32_t kDispFormatDib = 8;   // CF_DIB: BITMAPINFOHEADER, colours, pixels

struct DispEntry {
    uint32_t Format;
    uint32_t Size;
    std::unique_ptr<uint8_t[]> Data;  // null when the entry is empty
};

class DispTable {
public:
    static constexpr uint32_t kEntryCount = 2;

    DispTable();
    DispTable(const DispTable&) = delete;
    DispTable& operator=(const DispTable&) = delete;

    // Empties both entries.
    void Clear();

    // The entry index of a clipboard format, or -3 when it is not in the table.
    int Find(uint32_t format) const;

    // Copies length bytes into the format's entry; length 0 or no bytes
    // empties it. Returns 0, -3 for a format not in the table, -2 when memory
    // is short (the entry is then left as it was).
    int Set(uint32_t format, uint32_t length, const void* bytes);

    const DispEntry& Entry(uint32_t index) const { return entries_[index]; }

private:
    DispEntry entries_[kEntryCount];
};
