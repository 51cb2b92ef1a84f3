/*
 * Builds the field table on the first reference and deletes it on the last, with one mutex
 * guarding both the count and the pointer. Each successful load must be paired with one free.
 */
#include "soundfile/InfoFieldTable.h"

#include <mutex>
#include <new>

namespace {

// Module-wide: the table lives from the first reference to the last release.
std::mutex tableLock;
uint32_t tableRefs = 0;
InfoFieldEntry* table = nullptr;

void FillTable(InfoFieldEntry* entries) {
    for (uint32_t k = 0; k < kInfoFieldCount; ++k) {
        // Slot 2 takes strings 7006, 7007 and 7008.
        const uint32_t id = kInfoFieldStringBase + 3 * k;
        InfoFieldEntry& e = entries[k];
        e.Enabled = true;
        LoadInfoFieldString(id, e.Id, sizeof e.Id);
        LoadInfoFieldString(id + 1, e.Name, sizeof e.Name);
        LoadInfoFieldString(id + 2, e.Description, sizeof e.Description);
    }
}

}  // namespace

int LoadInfoFieldTable() {
    std::lock_guard<std::mutex> hold(tableLock);
    if (tableRefs == 0) {
        InfoFieldEntry* entries = new (std::nothrow) InfoFieldEntry[kInfoFieldCount]();
        // Returns before the count changes, so a later call can try again.
        if (!entries)
            return 0;
        FillTable(entries);
        table = entries;
    }
    ++tableRefs;
    return 1;
}

void FreeInfoFieldTable() {
    std::lock_guard<std::mutex> hold(tableLock);
    if (tableRefs == 0)
        return;
    if (--tableRefs == 0) {
        delete[] table;
        table = nullptr;
    }
}

const InfoFieldEntry* GetInfoFieldTable() {
    std::lock_guard<std::mutex> hold(tableLock);
    // The lock covers only reading the pointer; the caller's reference keeps the entries alive
    // afterwards.
    return table;
}
