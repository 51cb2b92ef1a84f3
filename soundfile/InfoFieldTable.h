// The table of the 24 known summary fields (ids, display names and
// descriptions from the module's string table), shared by every filter object
// of the process and reference counted.
#pragma once

#include <cstdint>

constexpr uint32_t kInfoFieldCount = 24;
// The last entry stands for the display text of a DISP chunk, not an INFO field.
constexpr uint32_t kInfoFieldDispSlot = 23;
// Entry k: id string InfoFieldStringBase + 3k, name + 1, description + 2.
constexpr uint32_t kInfoFieldStringBase = 7000;

constexpr uint32_t kInfoFieldIdChars = 4;
constexpr uint32_t kInfoFieldNameChars = 29;
constexpr uint32_t kInfoFieldDescriptionChars = 255;

struct InfoFieldEntry {
    bool Enabled;
    char Id[kInfoFieldIdChars + 1];
    char Name[kInfoFieldNameChars + 1];
    char Description[kInfoFieldDescriptionChars + 1];
};

// Takes a reference on the table, filling it from the string table on the
// first one. Returns 1, or 0 when memory is short (no reference is then held).
int LoadInfoFieldTable();

// Drops a reference; the last one releases the table.
void FreeInfoFieldTable();

// The 24 entries, valid while the caller holds a reference; null when no
// reference is held.
const InfoFieldEntry* GetInfoFieldTable();

// Fills buffer (capacity bytes, at least 1) with string `id` of the module's
// string table, cut to capacity - 1 characters; empty when the string is
// absent. Implemented per platform.
void LoadInfoFieldString(uint32_t id, char* buffer, uint32_t capacity);

// One reference for the lifetime of a scope.
class InfoFieldTableHold {
public:
    InfoFieldTableHold() : table_(LoadInfoFieldTable() ? GetInfoFieldTable() : nullptr) {}
    ~InfoFieldTableHold() {
        if (table_)
            FreeInfoFieldTable();
    }
    InfoFieldTableHold(const InfoFieldTableHold&) = delete;
    InfoFieldTableHold& operator=(const InfoFieldTableHold&) = delete;

    // Null when the table could not be loaded.
    const InfoFieldEntry* Table() const { return table_; }

private:
    const InfoFieldEntry* table_;
};
